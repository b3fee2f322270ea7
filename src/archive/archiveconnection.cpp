#include "archive/archiveconnection.h"

#include "archive/serverlocation.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>

namespace {

QAtomicInt connectionCounter;

} // namespace

ArchiveConnection::ArchiveConnection()
    : m_dialect(&ArchiveDialect::sqlite())
{
}

ArchiveConnection::~ArchiveConnection()
{
    close();
}

QSqlDatabase ArchiveConnection::database() const
{
    return m_connection.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_connection, false);
}

bool ArchiveConnection::isOpen() const
{
    return !m_connection.isEmpty() && database().isOpen();
}

void ArchiveConnection::close()
{
    m_write.reset();
    if (m_connection.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

bool ArchiveConnection::fail(
    ArchiveError::Kind kind, ArchiveError::Cause cause, const QString &detail)
{
    m_error = {};
    m_error.kind = kind;
    m_error.cause = cause;
    m_error.detail = detail;
    return false;
}

bool ArchiveConnection::fail(const QSqlError &error, ArchiveError::Cause cause)
{
    rollback();
    const ArchiveError::Kind kind = m_dialect->classify(error);
    QString detail = error.databaseText().trimmed();
    if (detail.isEmpty())
        detail = error.driverText().trimmed();
    return fail(
        kind == ArchiveError::Kind::None ? ArchiveError::Kind::Failed : kind, cause, detail);
}

bool ArchiveConnection::exec(QSqlQuery &q)
{
    return q.exec() || fail(q.lastError());
}

bool ArchiveConnection::exec(const SqlPart &statement)
{
    QSqlQuery q(database());
    return statement.run(q) || fail(q.lastError());
}

std::optional<QSqlQuery> ArchiveConnection::query(const SqlPart &statement)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!statement.run(q))
        return fail(q.lastError()), std::nullopt;
    return q;
}

bool ArchiveConnection::begin()
{
    m_write.emplace(database(), ArchiveTransaction::Mode::Write);
    if (m_write->ok())
        return true;
    const QSqlError error = m_write->sqlError();
    m_write.reset();
    return fail(error, ArchiveError::Cause::Beginning);
}

void ArchiveConnection::rollback()
{
    m_write.reset();
}

bool ArchiveConnection::commit()
{
    if (!m_write)
        return false;
    const bool done = m_write->commit();
    const QSqlError error = m_write->sqlError();
    m_write.reset();
    return done || fail(error, ArchiveError::Cause::Saving);
}

bool ArchiveConnection::lockDevice(qint64 device, int lockWaitMs)
{
    if (m_dialect->lockDevice.isEmpty())
        return true;
    // A number of the program's own, not a value from outside: SET takes none bound.
    const auto timeout = [this](int ms) {
        return exec(SqlPart { QStringLiteral("SET LOCAL lock_timeout = %1").arg(ms), {} });
    };
    const bool shorter = lockWaitMs != m_options.waitMs;
    if (shorter && !timeout(lockWaitMs))
        return false;
    if (!exec(SqlPart { m_dialect->lockDevice, { device } }))
        return false;
    return !shorter || timeout(m_options.waitMs);
}

bool ArchiveConnection::open(const QString &location, const Options &options)
{
    using Cause = ArchiveError::Cause;
    using Kind = ArchiveError::Kind;
    close();
    m_error = {};
    m_options = options;
    m_dialect = &ArchiveDialect::forLocation(location);
    m_displayName = m_dialect->displayName(location);

    m_readOnly = m_options.readOnly;
    bool immutable = false;
    if (m_dialect->engine == ArchiveDialect::Engine::Sqlite) {
        const QFileInfo file(location);
        if (!file.dir().exists())
            return fail(Kind::CannotOpen, Cause::MissingFolder);
        // SQLite writes its log and its shared index beside the file: a file
        // it may write in a folder it may not is no more writable.
        const auto canWrite = [this](const QString &path) {
            return m_options.canWrite ? m_options.canWrite(path) : QFileInfo(path).isWritable();
        };
        const bool folderWritable = canWrite(file.absolutePath());
        const bool writable = folderWritable && (!file.exists() || canWrite(file.filePath()));
        if (!m_readOnly && !writable && file.exists() && m_options.readOnlyIfUnwritable)
            m_readOnly = true;
        if (m_readOnly && !file.exists())
            return fail(Kind::CannotOpen, Cause::MissingFile);
        // SQLite would quietly open such a file for reading and fail only at the
        // first write: say so up front.
        if (!m_readOnly && !writable)
            return fail(Kind::ReadOnly, Cause::Unwritable);
        // A reader of a file whose log is gone needs the folder to make the
        // shared index in; where it cannot, the file is read as it stands (no
        // program can be writing it through a log that is not there).
        immutable = m_readOnly && !folderWritable
            && !QFileInfo::exists(file.filePath() + QStringLiteral("-wal"));
    } else if (const QString wrong = ServerLocation::parse(location).error; !wrong.isEmpty()) {
        // Said before connecting: a part the client library would not take
        // as written must not be dropped for a default (port 99999 was 5432).
        return fail(Kind::CannotOpen, Cause::BadLocation, wrong);
    }

    m_connection = QStringLiteral("vocard-archive-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_dialect->driver, m_connection);
        if (!db.isValid()) {
            fail(Kind::CannotOpen, Cause::NoDriver, m_dialect->driver);
        } else {
            m_dialect->configure(db, location, m_options.waitMs, m_readOnly, immutable);
            if (!db.open())
                fail(db.lastError(), Cause::Opening);
        }
    }
    if (m_error.isError()) {
        close();
        return false;
    }
    // A file two programs create at once: the one turning it to WAL holds it
    // alone, and SQLite refuses the other's pragma at once, without its busy
    // wait. Such a refusal is waited out as any other lock would be.
    const QStringList session = m_dialect->sessionStatements(m_options.waitMs, m_readOnly);
    const QDeadlineTimer sessionDeadline(std::max(0, m_options.waitMs));
    for (const QString &statement : session) {
        for (;;) {
            m_error = {};
            QSqlQuery q(database());
            if (q.exec(statement))
                break;
            fail(q.lastError(), Cause::Opening);
            if (m_error.kind != Kind::Locked || sessionDeadline.hasExpired()) {
                close();
                return false;
            }
            QThread::msleep(20);
        }
    }
    return true;
}
