/*
 * Writes, reads and verifies the lines of the access log, a chain in which a line's hash covers
 * its own fields and the hash before it. entryNow() fills in who and where, LogStore wraps the
 * write in a transaction, and insert() brings the text into its stored form and adds the line. On
 * Postgres the server's trigger completes the line; otherwise insert() works out the id and hash
 * itself. verify() recomputes the chain from the stored columns, so the field order and text forms
 * used by insert() and chainHash() must stay in step.
 */
#include "archive/accesslog.h"
#include "archive/archivekeys.h"

#include "archive/archivedialect.h"
#include "archive/archivestore.h"

#include "base/platform/systemuser.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

namespace {

// One row serves both directions, actionName() and actionOf(). Other has no row on purpose: it
// stands for any name not listed.
struct ActionName {
    AccessEntry::Action action;
    const char *name;
};

// The names stored: never renamed, as older lines keep them.
const ActionName kActionNames[] = {
    { AccessEntry::Action::FullNumbers, "full-numbers" },
    { AccessEntry::Action::CsvExport, "csv-export" },
    { AccessEntry::Action::PdfReport, "pdf-report" },
    { AccessEntry::Action::Print, "print" },
    { AccessEntry::Action::RightsUpload, "rights-upload" },
    { AccessEntry::Action::RegisterClear, "register-clear" },
    { AccessEntry::Action::ClockSet, "clock-set" },
    { AccessEntry::Action::RetentionRun, "retention-run" },
    { AccessEntry::Action::CategoriesChanged, "categories-changed" },
    { AccessEntry::Action::PolicyChanged, "policy-changed" },
    { AccessEntry::Action::BatchRemoved, "batch-removed" },
    { AccessEntry::Action::AuditExport, "audit-export" },
    { AccessEntry::Action::AlertsAcknowledged, "alerts-acknowledged" },
    { AccessEntry::Action::ArchiveCopied, "archive-copy" },
};

// Shared by the whole process. Empty means not set, so origin() works the name out for itself.
QString &programOverride()
{
    static QString program;
    return program;
}

// Empty, never NULL: a line is written whatever the system does not tell.
QString text(const QString &value, int size)
{
    // Qt binds a null QString as SQL NULL, hence the explicit empty string.
    return value.isNull() ? QStringLiteral("") : value.left(size);
}

// Whole seconds in UTC, as in 2024-03-01T09:30:05Z. With one fixed form and zone, text order is
// time order, which the bounds in LogStore::read() rely on.
QString utcText(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODate);
}

// A line as read by the columns id, logged_at, os_user, host, program,
// action, details, db_user, in that order.
AccessEntry entryOf(const QSqlQuery &q)
{
    // The positions are shared by the queries of verify() and LogStore::read(); verify() adds
    // line_hash as a ninth column, which is not read here.
    AccessEntry e;
    e.id = q.value(0).toLongLong();
    e.at = QDateTime::fromString(q.value(1).toString(), Qt::ISODate).toUTC();
    e.user = q.value(2).toString();
    e.host = q.value(3).toString();
    e.program = q.value(4).toString();
    e.actionName = q.value(5).toString();
    // An unknown name gives Other, while actionName keeps the stored spelling for display.
    e.action = AccessLog::actionOf(e.actionName);
    e.details = q.value(6).toString();
    e.login = q.value(7).toString();
    return e;
}

} // namespace

QString AccessLog::actionName(AccessEntry::Action action)
{
    for (const ActionName &a : kActionNames)
        if (a.action == action)
            return QLatin1String(a.name);
    return QStringLiteral("other");
}

AccessEntry::Action AccessLog::actionOf(const QString &name)
{
    for (const ActionName &a : kActionNames)
        if (name == QLatin1String(a.name))
            return a.action;
    return AccessEntry::Action::Other;
}

AccessLog::Origin AccessLog::origin()
{
    // Worked out anew at each call, so setProgram() affects the lines made after it and leaves
    // entries already built as they are.
    Origin o;
    // From the account database: $USER is whatever the caller set, and a
    // scheduled task may run without it.
    o.user = systemUserName();
    o.host = QSysInfo::machineHostName();
    o.program = programOverride();
    if (o.program.isEmpty())
        o.program = QCoreApplication::applicationName() == QLatin1String("vocardctl")
            ? QStringLiteral("vocardctl")
            : QStringLiteral("window");
    return o;
}

void AccessLog::setProgram(const QString &program)
{
    // An empty string brings back the default choice.
    programOverride() = program;
}

// Leaves id, login and actionName unset; insert() derives the stored name from the action. For
// Other it stores actionName itself, so a caller using that action has to fill it in.
AccessEntry AccessLog::entryNow(AccessEntry::Action action, const AccessDetails &details)
{
    const AccessLog::Origin o = AccessLog::origin();
    AccessEntry e;
    e.at = QDateTime::currentDateTimeUtc();
    e.user = o.user;
    e.host = o.host;
    e.program = o.program;
    e.action = action;
    e.details = details.stored();
    return e;
}

namespace {

// The log's reads and writes of its own, in the words of the session.
class LogStore : public ArchiveStore {
public:
    using ArchiveStore::ArchiveStore;

    bool append(const AccessEntry &entry)
    {
        error() = {};
        if (!needOpen())
            return false;
        // Checked before begin(), so a read-only archive gets a message with its name instead of
        // the database's own refusal.
        if (m_c.isReadOnly())
            return fail(ArchiveError::Kind::ReadOnly,
                phrase(ArchiveKey::MessRegistroSoloLettura).arg(name()));
        if (!begin())
            return false;
        // A refused line rolls the transaction back, so a false result leaves nothing half
        // written.
        if (!logAccess(entry))
            return rollback(), false;
        return commit();
    }

    std::optional<QList<AccessEntry>> read(
        const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
};

} // namespace

bool AccessLog::append(
    ArchiveSession archive, AccessEntry::Action action, const AccessDetails &details)
{
    return append(archive, entryNow(action, details));
}

bool AccessLog::append(ArchiveSession archive, const AccessEntry &entry)
{
    return LogStore(archive.connection, archive.texts).append(entry);
}

std::optional<QList<AccessEntry>> AccessLog::read(ArchiveSession archive,
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    return LogStore(archive.connection, archive.texts).read(from, to);
}

QByteArray AccessLog::chainHash(const QByteArray &previous, qint64 id, const QString &loggedAt,
    const QString &user, const QString &host, const QString &program, const QString &action,
    const QString &details, const QString &login)
{
    // The same bytes as the server's trigger hashes (see ArchiveSchema).
    const QChar unit(0x1f);
    // The separator keeps field borders in the hash: without it "ab" + "c" and "a" + "bc" would
    // hash alike. Changing the order, the separator or the form of a field would make existing
    // lines fail verify().
    const QString fields
        = QStringList { QString::number(id), loggedAt, user, host, program, action, details, login }
              .join(unit);
    QCryptographicHash h(QCryptographicHash::Sha256);
    // An empty previous hash starts a chain. That covers the first line of an empty log and also
    // the first line added after unchained ones, whose hash is NULL.
    h.addData(previous.isEmpty() ? QByteArray(32, '\0') : previous);
    h.addData(fields.toUtf8());
    return h.result();
}

bool AccessLog::insert(
    QSqlDatabase db, const ArchiveDialect &dialect, const AccessEntry &entry, QSqlError *error)
{
    // Returns false in every case, so that "run(q) || failed(q)" both reports the error and gives
    // the result.
    const auto failed = [error](const QSqlQuery &q) {
        if (error)
            *error = q.lastError();
        return false;
    };
    // A line with an unlisted action keeps the name it came with instead of turning into "other".
    const QString name
        = entry.action == AccessEntry::Action::Other ? entry.actionName : actionName(entry.action);
    // Text as the archive keeps it: a host or user name of any length is cut,
    // never refused, so the line is written whatever the PC is called.
    const QString at = utcText(entry.at.isValid() ? entry.at : QDateTime::currentDateTimeUtc());
    // Cut before hashing, so the hash covers the text that is stored and not the longer original.
    const QString user = text(entry.user, 200), host = text(entry.host, 200);
    const QString program = text(entry.program, 32), action = text(name, 32);
    const QString details = text(entry.details, 100000);
    QSqlQuery q(db);
    if (dialect.engine == ArchiveDialect::Engine::Postgres) {
        // The server's trigger sets the id, the time, the login and the hash.
        return SqlPart {
            QStringLiteral("INSERT INTO access_log(logged_at, os_user, host, program, "
                           "action, details) VALUES (?, ?, ?, ?, ?, ?)"),
            { at, user, host, program, action, details }
        }.run(q)
            || failed(q);
    }
    // Within the caller's write: the last line is the one before this.
    if (!q.exec(QStringLiteral("SELECT id, line_hash FROM access_log ORDER BY id DESC LIMIT 1")))
        return failed(q);
    // An empty log starts at 1; after a last line with id 41 the new one gets 42 and chains to the
    // hash of 41. Two writers reading the same last line would arrive at the same id, which is why
    // the caller's write must already be under way.
    qint64 id = 1;
    QByteArray previous;
    if (q.next()) {
        id = q.value(0).toLongLong() + 1;
        previous = q.value(1).toByteArray();
    }
    // Ends the SELECT before q is used again for the INSERT; id and previous are already copied
    // out.
    q.finish();
    return SqlPart {
        QStringLiteral("INSERT INTO access_log(id, logged_at, os_user, host, program, "
                       "action, details, db_user, line_hash) VALUES (?, ?, ?, ?, ?, "
                       "?, ?, ?, ?)"),
        { id, at, user, host, program, action, details, QStringLiteral(""),
            chainHash(previous, id, at, user, host, program, action, details, QString()) }
    }.run(q)
        || failed(q);
}

// Walks the log in id order and stops at the first line that does not follow, so after a break
// v.lines counts up to and including that line. A database error gives nullopt, which is different
// from a result with broken set.
std::optional<AccessLog::Verification> AccessLog::verify(QSqlDatabase db, QSqlError *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id, logged_at, os_user, host, program, action, details, "
                               "db_user, line_hash FROM access_log ORDER BY id"))) {
        if (error)
            *error = q.lastError();
        return std::nullopt;
    }
    Verification v;
    QByteArray previous;
    bool chained = false;
    while (q.next()) {
        ++v.lines;
        const QByteArray stored = q.value(8).toByteArray();
        const bool unchained = q.value(8).isNull();
        // Lines without a hash are accepted only ahead of the first chained one. Two of them
        // followed by three good lines give lines = 5 and unchained = 2; one found after a chained
        // line is reported as broken below.
        if (unchained && !chained) {
            ++v.unchained;
            continue;
        }
        const QByteArray expected
            = chainHash(previous, q.value(0).toLongLong(), q.value(1).toString(),
                q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                q.value(5).toString(), q.value(6).toString(), q.value(7).toString());
        if (unchained || stored != expected) {
            v.broken = entryOf(q);
            break;
        }
        // Equal to the expected hash at this point, and the input for the next line.
        previous = stored;
        chained = true;
    }
    // next() also returns false on an error, so without this check a read that was cut short would
    // pass for a complete log.
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError();
        return std::nullopt;
    }
    return v;
}

std::optional<QList<AccessEntry>> LogStore::read(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    error() = {};
    // The condition that is always true lets each bound be appended with AND, whether one, both or
    // neither is given.
    QString sql = QStringLiteral("SELECT id, logged_at, os_user, host, program, action, details, "
                                 "db_user FROM access_log WHERE 1 = 1");
    QVariantList binds;
    if (from) {
        sql += QStringLiteral(" AND logged_at >= ?");
        // Bounds lose their fraction of a second just as stored times do: a line logged at
        // 10:00:00.900 is kept as 10:00:00 and is still found with an upper bound of 10:00:00.
        binds << utcText(*from);
    }
    if (to) {
        sql += QStringLiteral(" AND logged_at <= ?");
        binds << utcText(*to);
    }
    sql += QStringLiteral(" ORDER BY id");
    QSqlQuery q(database());
    q.setForwardOnly(true);
    const auto run = [&](const QString &statement) { return SqlPart { statement, binds }.run(q); };
    // An archive of a version before logins were kept, read as it is, has
    // none to show.
    if (!run(sql)
        && !run(QString(sql).replace(QStringLiteral(", db_user FROM"), QStringLiteral(", '' FROM")))
        && !fail(q.lastError(), phrase(ArchiveKey::FaseLetturaRegistro)))
        return std::nullopt;
    QList<AccessEntry> lines;
    while (q.next()) {
        lines << entryOf(q);
    }
    return lines;
}
