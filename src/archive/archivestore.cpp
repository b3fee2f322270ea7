/*
 * Runs a store's statements on the connection it was given and turns what fails into a message for
 * the operator. The connection keeps the error of a failed call; said() then replaces that error's
 * message with one built from the archive's name and the step under way. The statement helpers
 * answer false or an empty optional on failure, while the refuse checks answer true when a value
 * is turned down.
 */
#include "archive/archivestore.h"
#include "archive/archivekeys.h"

#include "archive/archivelimits.h"
#include "archive/archivemessages.h"

using K = ArchiveKey;

bool ArchiveStore::said(const QString &doing)
{
    error().message = ArchiveMessages::text(lastError(), name(), texts(), doing);
    return false;
}

bool ArchiveStore::exec(QSqlQuery &q, const QString &doing)
{
    return m_c.exec(q) || said(doing);
}

bool ArchiveStore::exec(const SqlPart &statement, const QString &doing)
{
    return m_c.exec(statement) || said(doing);
}

std::optional<QSqlQuery> ArchiveStore::query(const SqlPart &statement, const QString &doing)
{
    std::optional<QSqlQuery> q = m_c.query(statement);
    if (!q)
        said(doing);
    return q;
}

bool ArchiveStore::run(const QString &sql, const QString &doing)
{
    return exec(SqlPart { sql, {} }, doing);
}

bool ArchiveStore::begin()
{
    return m_c.begin() || said({});
}

bool ArchiveStore::commit()
{
    return m_c.commit() || said({});
}

// For a statement run past the connection's own exec, as the access log's insert is: the error
// must reach the connection first, because said() builds its message from there.
bool ArchiveStore::fail(const QSqlError &error, const QString &doing)
{
    m_c.fail(error);
    return said(doing);
}

bool ArchiveStore::fail(ArchiveError::Kind kind, const QString &text)
{
    error() = ArchiveError(kind, text);
    return false;
}

bool ArchiveStore::needOpen()
{
    if (m_c.isOpen())
        return true;
    return fail(ArchiveError::Kind::CannotOpen, phrase(K::MessArchNonAperto).arg(name()));
}

// No reason given means the value is accepted: false, with the last error left as it was.
bool ArchiveStore::refuse(const std::optional<QString> &why, const QString &what)
{
    if (!why)
        return false;
    fail(ArchiveError::Kind::Refused, phrase(K::MessArchNonAccetta).arg(name(), what, *why));
    return true;
}

bool ArchiveStore::refuseDevice(const QString &device)
{
    return refuse(ArchiveLimits::checkDevice(device, texts()), phrase(K::NomeArchIlDispositivo));
}

bool ArchiveStore::refuseSource(const QString &path)
{
    return refuse(ArchiveLimits::checkSourcePath(path, texts()), phrase(K::NomeArchIlGruppo));
}

// With create the device is added first and its id then read by name, the same way for a new
// device and a known one. Empty means the database failed; 0 means no device has that name.
std::optional<qint64> ArchiveStore::deviceId(const QString &device, bool create)
{
    if (create
        && !exec(
            SqlPart { m_c.dialect().addDevice, { device } }, phrase(K::FaseAggiuntaDispositivo)))
        return std::nullopt;
    std::optional<QSqlQuery> q
        = query({ QStringLiteral("SELECT id FROM devices WHERE name = ?"), { device } },
            phrase(K::FaseLetturaDispositivo));
    if (!q)
        return std::nullopt;
    if (!q->next())
        return qint64(0);
    return q->value(0).toLongLong();
}

bool ArchiveStore::lockDevice(qint64 device, int lockWaitMs)
{
    return m_c.lockDevice(device, lockWaitMs) || said(phrase(K::FaseAttesaDispositivo));
}

bool ArchiveStore::logAccess(const AccessEntry &entry)
{
    QSqlError e;
    if (AccessLog::insert(database(), m_c.dialect(), entry, &e))
        return true;
    return fail(e, phrase(K::FaseScritturaRegistro));
}

bool ArchiveStore::logAccess(AccessEntry::Action action, const AccessDetails &details)
{
    return logAccess(AccessLog::entryNow(action, details));
}
