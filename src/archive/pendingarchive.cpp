/*
 * Stores batches of call records in an archive and, when a server cannot take one, keeps it in a
 * local SQLite file until a later run sends it. PendingArchive::store sends what waits for the
 * same target first, then the new batch, so that a device's records arrive in order. A batch the
 * server refuses is set aside with its reason and no longer holds up the others; retry makes it
 * wait again and sends it, drop deletes it. PendingFile holds the SQL, and SendLock lets one
 * program at a time send and remove. Appending a batch needs no lock.
 */
#include "archive/pendingarchive.h"
#include "archive/archivekeys.h"

#include "archive/archiveschema.h"
#include "archive/schemaupgrader.h"
#include "archive/sqlpart.h"

#include "lang/extratexts.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Gives each PendingFile a connection name of its own within the process. Two can be open at once:
// keep still has its file open when countSetAside opens another, and a shared name would replace
// the first connection.
QAtomicInt connectionCounter;

QString isoNow()
{
    // UTC with the Z suffix, to the second; batches() parses the text back with the same
    // Qt::ISODate format.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// The pending file: a small SQLite database of its own. Every change is one
// short transaction, so programs that add batches never wait long for another.
class PendingFile {
public:
    explicit PendingFile(const CallArchive::Options &options)
        : m_waitMs(options.waitMs)
        , m_texts(options.texts)
    {
    }
    ~PendingFile()
    {
        // The name is set by open(), so a file that was never opened has no connection to remove.
        if (m_connection.isEmpty())
            return;
        {
            // The handle lives in a block of its own because Qt wants no QSqlDatabase copy left
            // when removeDatabase is called. For the same reason no query may outlive the
            // PendingFile.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    // A copy would share the connection name, and the first of the two destroyed would close it
    // for the other.
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    bool open(const QString &path)
    {
        m_name = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        m_connection
            = QStringLiteral("vocard-pending-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        // Connect options take effect when the connection opens, so this has to come before
        // open(). The timeout makes SQLite wait up to m_waitMs for another program's write instead
        // of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_waitMs));
        if (!db.open())
            return failed(db.lastError());
        // WAL lets others read while one program writes. FULL syncs the log to disk at each
        // commit, so a batch reported as kept survives a power cut, which matters since the file
        // may hold the one copy of it.
        for (const char *pragma : { "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL" })
            if (!run(QString::fromLatin1(pragma)))
                return false;
        return upgrade();
    }

    QString error() const { return m_error; }

    bool append(const PendingBatch &p)
    {
        QSqlQuery q(db());
        // "" and not NULL: a null QString binds as NULL.
        const auto text = [](const QString &t) { return t.isEmpty() ? QStringLiteral("") : t; };
        // A NULL set_aside_at is what marks a batch as waiting, so both set-aside columns stay
        // NULL unless p.setAside is true. The id comes from the database and gives the order of
        // sending.
        return SqlPart {
            QStringLiteral(
                "INSERT INTO pending_batches(target, target_name, device, year, kind, source, "
                "frames_skipped, kept_at, why, records, set_aside_at, reason) VALUES "
                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { text(p.target), text(p.targetName), p.batch.device, p.batch.year,
                p.batch.source == RegisterBatch::Source::Download ? QStringLiteral("download")
                                                                  : QStringLiteral("import"),
                p.batch.sourceName, p.batch.framesSkipped, isoNow(), text(p.why), p.batch.records,
                p.setAside ? QVariant(isoNow()) : QVariant(QMetaType::fromType<QString>()),
                p.setAside ? QVariant(p.reason) : QVariant(QMetaType::fromType<QString>()) }
        }.run(q)
            || failed(q.lastError());
    }

    // The batches in id order; with records when withRecords, only those of
    // the id when id > 0.
    std::optional<QList<PendingBatch>> batches(bool withRecords, qint64 id = 0)
    {
        QSqlQuery q(db());
        // Rows are read once, front to back, so Qt need not cache them; with records each one can
        // be large.
        q.setForwardOnly(true);
        const SqlPart statement {
            QStringLiteral("SELECT id, target, target_name, device, year, kind, source, "
                           "frames_skipped, kept_at, why, set_aside_at, reason, length(records)%1"
                           " FROM pending_batches%2 ORDER BY id")
                .arg(withRecords ? QStringLiteral(", records") : QString(),
                    id > 0 ? QStringLiteral(" WHERE id = ?") : QString()),
            id > 0 ? QVariantList { id } : QVariantList {}
        };
        if (!statement.run(q))
            return failed(q.lastError()), std::nullopt;
        QList<PendingBatch> out;
        while (q.next()) {
            PendingBatch p;
            p.id = q.value(0).toLongLong();
            p.target = q.value(1).toString();
            p.targetName = q.value(2).toString();
            p.batch.device = q.value(3).toString();
            p.batch.year = q.value(4).toInt();
            // Any kind other than "import" is read as a download.
            p.batch.source = q.value(5).toString() == QLatin1String("import")
                ? RegisterBatch::Source::DumpImport
                : RegisterBatch::Source::Download;
            p.batch.sourceName = q.value(6).toString();
            p.batch.framesSkipped = q.value(7).toLongLong();
            p.keptAt = QDateTime::fromString(q.value(8).toString(), Qt::ISODate);
            p.why = q.value(9).toString();
            p.setAside = !q.value(10).isNull();
            p.reason = q.value(11).toString();
            // The records are bound as a byte array, so SQL's length() counts bytes, and dividing
            // by the record size gives the number of records. A listing thus gets its counts
            // without loading the data.
            p.records = q.value(12).toLongLong() / RegisterBatch::RecordSize;
            if (withRecords)
                p.batch.records = q.value(13).toByteArray();
            out << p;
        }
        // next() returns false at the end and on a failure alike; the error tells the two apart,
        // so a list cut short is not returned as complete.
        if (q.lastError().isValid())
            return failed(q.lastError()), std::nullopt;
        return out;
    }

    // The first batch waiting for the target after the id given.
    std::optional<qint64> nextWaiting(const QString &target, qint64 after)
    {
        QSqlQuery q(db());
        if (!SqlPart {
                QStringLiteral("SELECT MIN(id) FROM pending_batches WHERE target = ? AND id > ? "
                               "AND set_aside_at IS NULL"),
                { target, after } }
                 .run(q)
            || !q.next() || q.value(0).isNull())
            return std::nullopt;
        return q.value(0).toLongLong();
    }

    bool waitingFor(const QString &target, const QString &device)
    {
        QSqlQuery q(db());
        // Unreadable: take it that something waits, so nothing overtakes it.
        return !SqlPart {
            QStringLiteral("SELECT COUNT(*) FROM pending_batches WHERE target = ? AND "
                           "device = ? AND set_aside_at IS NULL"),
            { target, device }
        }.run(q)
            || !q.next() || q.value(0).toLongLong() > 0;
    }

    // The batches set aside for the target (or for no known one) and the last reason.
    QPair<int, QString> setAsideFor(const QString &target)
    {
        QSqlQuery q(db());
        QPair<int, QString> out { 0, QString() };
        if (SqlPart {
                QStringLiteral(
                    "SELECT id, reason FROM pending_batches WHERE (target = ? OR target = '') AND "
                    "set_aside_at IS NOT NULL ORDER BY id"),
                { target } }
                .run(q))
            while (q.next()) {
                // Rows come in id order, so the reason left at the end is that of the batch with
                // the highest id.
                ++out.first;
                out.second = q.value(1).toString();
            }
        return out;
    }

    bool remove(qint64 id)
    {
        QSqlQuery q(db());
        if (!SqlPart { QStringLiteral("DELETE FROM pending_batches WHERE id = ?"), { id } }.run(q))
            return failed(q.lastError());
        // For an id that is not there this returns false and sets no error. PendingArchive::drop
        // uses the empty error to tell a missing batch from a failed delete.
        return q.numRowsAffected() == 1;
    }

    bool setAside(qint64 id, const QString &reason)
    {
        QSqlQuery q(db());
        return SqlPart {
            QStringLiteral("UPDATE pending_batches SET set_aside_at = ?, reason = ? WHERE id = ?"),
            { isoNow(), reason, id }
        }.run(q)
            || failed(q.lastError());
    }

    // Waiting again, for the target, under the device name (when given).
    bool assign(qint64 id, const QString &target, const QString &targetName, const QString &device,
        const QString &why)
    {
        QSqlQuery q(db());
        // Clearing set_aside_at puts the batch back among those nextWaiting finds. An empty device
        // name is bound as NULL, so COALESCE keeps the stored one.
        return SqlPart {
            QStringLiteral("UPDATE pending_batches SET target = ?, target_name = ?, "
                           "device = COALESCE(?, device), why = ?, set_aside_at = NULL, "
                           "reason = NULL WHERE id = ?"),
            { target, targetName,
                device.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : device,
                why.isEmpty() ? QStringLiteral("") : why, id }
        }.run(q)
            || failed(q.lastError());
    }

private:
    // Looks the connection up by name; false keeps Qt from opening it as a side effect.
    QSqlDatabase db() const { return QSqlDatabase::database(m_connection, false); }

    // Records the error and returns false, so that callers can write "statement ran ||
    // failed(...)" and hand the result straight on.
    bool failed(const QSqlError &e)
    {
        QString detail = e.databaseText().trimmed();
        if (detail.isEmpty())
            detail = e.driverText().trimmed();
        // Both values go into one arg() call, so a %1 or %2 inside a path or database message is
        // not taken for a place marker.
        m_error = m_texts.text(ArchiveKey::MessPendFileInusabile).arg(m_name, detail);
        return false;
    }

    bool run(const QString &sql)
    {
        QSqlQuery q(db());
        return q.exec(sql) || failed(q.lastError());
    }

    bool upgrade()
    {
        const ArchiveError e = SchemaUpgrader::upgrade(db(), ArchiveSchema::outboxPlan(), false);
        if (!e.isError())
            return true;
        // A file written by a newer version gets a message of its own and is left unused, since
        // its layout is not known here.
        if (e.cause == ArchiveError::Cause::NewerVersion) {
            m_error = m_texts.text(ArchiveKey::MessPendFilePiuNuovo).arg(m_name);
            return false;
        }
        m_error = m_texts.text(ArchiveKey::MessPendFileInusabile).arg(m_name, e.detail);
        return false;
    }

    int m_waitMs;
    ExtraTexts m_texts;
    QString m_connection;
    QString m_name;
    QString m_error;
};

// The lock of the pending file: whoever holds it sends and removes batches.
// A program that dies leaves a lock the next one takes over.
class SendLock {
public:
    SendLock(const QString &pendingPath, const CallArchive::Options &options)
        : m_lock(pendingPath + QStringLiteral(".lock"))
    {
        m_lock.setStaleLockTime(0); // a send may take minutes: only a dead holder is stale
        // A turnWaitMs of 0 or less means one attempt without waiting.
        QDeadlineTimer deadline(std::max(0, options.turnWaitMs));
        // Waiting goes on only while another holder has the lock; an error such as missing rights
        // ends it at once, as time would not help.
        while (!(m_held = m_lock.tryLock(0)) && !deadline.hasExpired()
            && m_lock.error() == QLockFile::LockFailedError) {
            if (options.waiting)
                options.waiting(options.texts.text(ArchiveKey::MessPendAttesa));
            // Waits in slices of at most 5 seconds so that options.waiting is called again before
            // each: with 12 seconds to wait, about three times, for 5, 5 and 2 seconds.
            m_held = m_lock.tryLock(int(std::min<qint64>(5000, deadline.remainingTime())));
            if (m_held)
                break;
        }
    }
    bool held() const { return m_held; }

private:
    QLockFile m_lock;
    bool m_held = false;
};

ArchiveError busyError(const ExtraTexts &texts)
{
    return { ArchiveError::Kind::Locked, texts.text(ArchiveKey::MessPendOccupato) };
}

QString noBatch(qint64 id, const QString &path, const ExtraTexts &texts)
{
    return texts.text(ArchiveKey::MessPendNessunGruppo).arg(id).arg(QDir::toNativeSeparators(path));
}

// A change of one batch, made with the file open under its lock; why it could
// not be made (empty when it was).
QString changeUnderLock(const QString &path, const CallArchive::Options &options, qint64 id,
    const std::function<QString(PendingFile &)> &change)
{
    // Checked before anything is opened, since SQLite would create an empty file just to report
    // that the batch is not in it.
    if (!QFile::exists(path))
        return noBatch(id, path, options.texts);
    // The lock is declared before the file and therefore released after it: the database is closed
    // by the time another program gets its turn.
    const SendLock lock(path, options);
    if (!lock.held())
        return busyError(options.texts).message;
    PendingFile file(options);
    if (!file.open(path))
        return file.error();
    return change(file);
}

} // namespace

// The key under which batches wait for an archive. Passwords are left out, both the one in the
// user part and the one in the query, so none is written to the pending file by this key and a
// changed password still finds the batches. Changing what this returns would leave batches stored
// under the old key unsent.
QString PendingArchive::targetOf(const QString &location)
{
    const QString l = location.trimmed();
    // The absolute path makes a relative and a full spelling of the same file one key.
    if (ArchiveDialect::forLocation(l).engine == ArchiveDialect::Engine::Sqlite)
        return QFileInfo(l).absoluteFilePath();
    // Just the first word counts: "service=a dbname=b" gives "service=a".
    if (l.startsWith(QLatin1String("service="), Qt::CaseInsensitive))
        return l.section(QLatin1Char(' '), 0, 0);
    QUrl url(l);
    url.setPassword(QString());
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(query);
    return url.toString();
}

PendingArchive::PendingArchive(
    const QString &location, const QString &pendingPath, const CallArchive::Options &options)
    : m_location(location)
    , m_target(targetOf(location))
    , m_pendingPath(pendingPath)
    , m_options(options)
{
}

bool PendingArchive::keep(const RegisterBatch &batch, const QString &why,
    const QString &setAsideReason, PendingArchiveResult &result)
{
    // Clears what a failed attempt left behind. In store(), why refers to the message inside
    // result.serverError, so that member must stay untouched here.
    result.archived = {};
    result.archived.received = batch.recordCount();
    PendingFile file(m_options);
    PendingBatch p;
    p.target = m_target;
    p.targetName = ArchiveDialect::forLocation(m_location).displayName(m_location);
    p.batch = batch;
    // The name is filled in before storing because waitingFor compares device names exactly, and
    // store() asks with the default name too.
    if (p.batch.device.isEmpty())
        p.batch.device = CallArchive::defaultDevice();
    p.why = why;
    p.setAside = !setAsideReason.isEmpty();
    p.reason = setAsideReason;
    if (!file.open(m_pendingPath) || !file.append(p)) {
        result.archived.error = { ArchiveError::Kind::Failed, file.error() };
        return false;
    }
    // Complete here means that the batch is written to the pending file; keptPending tells this
    // apart from a batch the archive has taken.
    result.archived.complete = true;
    result.complete = result.keptPending = true;
    if (p.setAside) {
        ++result.setAsideNow;
        result.setAsideReason = setAsideReason;
    }
    countSetAside(result);
    return true;
}

void PendingArchive::countSetAside(PendingArchiveResult &result)
{
    if (!QFile::exists(m_pendingPath))
        return;
    PendingFile file(m_options);
    if (!file.open(m_pendingPath))
        return;
    const auto [count, reason] = file.setAsideFor(m_target);
    result.setAside = count;
    // A reason from this run goes before the last one found in the file.
    if (result.setAsideReason.isEmpty())
        result.setAsideReason = reason;
}

// Sends the waiting batches of this target in id order; the caller must hold the SendLock, or two
// programs could send the same batch. It returns false when the server fails for a reason other
// than a refusal, and the caller must then keep its new batch behind those still waiting.
bool PendingArchive::sendWaiting(CallArchive &server, PendingArchiveResult &result)
{
    PendingFile file(m_options);
    if (!file.open(m_pendingPath))
        return true; // nothing can be sent from it; the new batch need not wait
    qint64 last = 0;
    // Batches other programs add meanwhile are sent too.
    while (const std::optional<qint64> id = file.nextWaiting(m_target, last)) {
        // Moved on before the batch is read, so the loop also ends when a batch cannot be read or
        // removed.
        last = *id;
        const std::optional<QList<PendingBatch>> one = file.batches(true, *id);
        if (!one || one->isEmpty())
            continue;
        const RegisterArchiveResult r = server.addRegister(one->first().batch);
        if (r.complete) {
            // Should this fail, the next send finds the records archived already.
            file.remove(*id);
            result.pendingRecordsSent += r.added;
            ++result.pendingBatchesSent;
            if (m_afterEachSent)
                m_afterEachSent();
        } else if (r.error.kind == ArchiveError::Kind::Refused) {
            // A refusal concerns this batch alone, so it is put out of the way and the next one is
            // tried.
            file.setAside(*id, r.error.message);
            ++result.setAsideNow;
            result.setAsideReason = r.error.message;
        } else {
            // Any other error stops the run with this batch still waiting, so that no later one
            // gets ahead of it.
            result.serverError = r.error;
            return false;
        }
    }
    return true;
}

PendingArchiveResult PendingArchive::store(const RegisterBatch &batch)
{
    PendingArchiveResult result;
    result.pendingFile = QDir::toNativeSeparators(m_pendingPath);
    CallArchive server(m_options);

    if (ArchiveDialect::forLocation(m_location).engine == ArchiveDialect::Engine::Sqlite) {
        // A file of this PC takes every batch directly: were it away, so would be a pending file.
        if (server.open(m_location)) {
            result.archived = server.addRegister(batch);
        } else {
            result.archived.received = batch.recordCount();
            result.archived.error = server.lastError();
        }
        result.complete = result.archived.complete;
        return result;
    }

    if (!server.open(m_location)) {
        result.serverError = server.lastError();
        keep(batch, result.serverError.message, {}, result);
        return result;
    }
    // Held to the end of the function, so the new batch is also added under it and no other sender
    // comes between it and the earlier ones. Without a pending file there is nothing to wait for
    // and no lock is taken.
    std::optional<SendLock> lock;
    if (QFile::exists(m_pendingPath)) {
        lock.emplace(m_pendingPath, m_options);
        if (lock->held()) {
            // Earlier batches first, so each device's records reach the archive in order.
            if (!sendWaiting(server, result)) {
                keep(batch, result.serverError.message, {}, result);
                return result;
            }
        } else {
            PendingFile file(m_options);
            const QString device
                = batch.device.isEmpty() ? CallArchive::defaultDevice() : batch.device;
            // Another program is still sending. The new batch may go directly if nothing of its
            // device waits; otherwise, or when the file cannot be opened, it is queued so as not
            // to overtake older records.
            if (!file.open(m_pendingPath) || file.waitingFor(m_target, device)) {
                result.serverError = busyError(m_options.texts);
                keep(batch, result.serverError.message, {}, result);
                return result;
            }
        }
    }
    result.archived = server.addRegister(batch);
    if (result.archived.complete) {
        result.complete = true;
        countSetAside(result);
        return result;
    }
    // Copied first, because keep() resets result.archived and the message would be lost.
    result.serverError = result.archived.error;
    const bool refused = result.serverError.kind == ArchiveError::Kind::Refused;
    // A refused batch is stored as set aside, since sending it again unchanged would hold up later
    // ones; after any other error it simply waits.
    keep(batch, result.serverError.message, refused ? result.serverError.message : QString(),
        result);
    return result;
}

std::optional<QList<PendingBatch>> PendingArchive::list(QString *error)
{
    // No file means that nothing was kept: an empty list, whereas nothing at all is returned for a
    // file that cannot be read.
    if (!QFile::exists(m_pendingPath))
        return QList<PendingBatch>();
    PendingFile file(m_options);
    std::optional<QList<PendingBatch>> out;
    if (file.open(m_pendingPath))
        out = file.batches(false);
    if (!out && error)
        *error = file.error();
    return out;
}

PendingArchiveResult PendingArchive::retry(qint64 id, const QString &device)
{
    PendingArchiveResult result;
    result.pendingFile = QDir::toNativeSeparators(m_pendingPath);
    // The function returns why nothing could be changed, or an empty text once the batch has been
    // dealt with, even if the server did not take it; that outcome goes into result.
    const QString why = changeUnderLock(m_pendingPath, m_options, id, [&](PendingFile &file) {
        const std::optional<QList<PendingBatch>> found = file.batches(false, id);
        if (!found || found->isEmpty())
            return noBatch(id, m_pendingPath, m_options.texts);
        const PendingBatch &p = found->first();
        // A batch with an empty target belongs to no known archive and may be taken over by this
        // one; one meant for another archive is turned down.
        if (!p.target.isEmpty() && p.target != m_target)
            return m_options.texts.text(ArchiveKey::MessPendAltroArchivio)
                .arg(id)
                .arg(p.targetName);
        const QString targetName = ArchiveDialect::forLocation(m_location).displayName(m_location);
        // Done before the server is opened: if that fails, the batch is already waiting again and
        // a later store() will send it. It also has to precede the second read, which picks up the
        // new device name.
        if (!file.assign(id, m_target, targetName, device, p.why))
            return file.error();

        // Sent, set aside again, or waiting for the next download.
        CallArchive server(m_options);
        if (!server.open(m_location)) {
            result.archived.error = server.lastError();
        } else {
            const std::optional<QList<PendingBatch>> whole = file.batches(true, id);
            if (!whole || whole->isEmpty())
                return file.error();
            result.archived = server.addRegister(whole->first().batch);
        }
        if (result.archived.complete) {
            file.remove(id);
            result.complete = true;
        } else {
            result.serverError = result.archived.error;
            result.complete = result.keptPending = true;
            if (result.serverError.kind == ArchiveError::Kind::Refused) {
                file.setAside(id, result.serverError.message);
                ++result.setAsideNow;
                result.setAsideReason = result.serverError.message;
            } else {
                // Still waiting, now with the latest error as its reason; the empty device name
                // leaves the stored one as it is.
                file.assign(id, m_target, targetName, {}, result.serverError.message);
            }
        }
        return QString();
    });
    if (!why.isEmpty()) {
        result.serverError = { ArchiveError::Kind::Failed, why };
        result.archived.error = result.serverError;
        return result;
    }
    countSetAside(result);
    return result;
}

bool PendingArchive::drop(qint64 id, QString *error)
{
    const QString why = changeUnderLock(m_pendingPath, m_options, id, [&](PendingFile &file) {
        if (file.remove(id))
            return QString();
        return file.error().isEmpty() ? noBatch(id, m_pendingPath, m_options.texts) : file.error();
    });
    if (error)
        *error = why;
    return why.isEmpty();
}

QString PendingArchiveResult::summary(const ExtraTexts &texts) const
{
    using K = ArchiveKey;
    QString text;
    // One batch that added no records goes unmentioned, while two or more are reported even if
    // they added 0.
    if (pendingBatchesSent > 1)
        text = texts.text(K::MessPendGruppiInviati).arg(pendingBatchesSent).arg(pendingRecordsSent)
            + QLatin1Char(' ');
    else if (pendingRecordsSent > 0)
        text = texts.text(K::MessPendInviati).arg(pendingRecordsSent) + QLatin1Char(' ');
    // The order of the cases matters: keptPending comes with complete set, so both kept cases have
    // to be tested before the final branch, which reports what the archive itself took. A local
    // SQLite archive reaches that branch on failure too, as store() leaves serverError unset for
    // it.
    if (keptPending && setAsideNow > 0 && serverError.kind == ArchiveError::Kind::Refused
        && !archived.error.isError())
        text += texts.text(K::MessPendMessoDaParte).arg(serverError.message, pendingFile);
    else if (keptPending)
        text += texts.text(K::MessPendTenuti).arg(serverError.message, pendingFile);
    else if (!complete && serverError.isError())
        text += texts.text(K::MessPendNulla)
                    .arg(serverError.message, pendingFile, archived.error.message);
    else
        text += archived.summary(texts);
    if (setAside > 0)
        text += QLatin1Char(' ') + texts.text(K::MessPendDaParte).arg(setAside).arg(setAsideReason);
    return text;
}

QString PendingArchiveResult::summary() const
{
    return summary(ExtraTexts());
}
