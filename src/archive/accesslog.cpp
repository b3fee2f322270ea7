#include "archive/accesslog.h"

#include "archive/callarchive.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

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

QString &programOverride()
{
    static QString program;
    return program;
}

// Empty, never NULL: a line is written whatever the system does not tell.
QString text(const QString &value, int size)
{
    return value.isNull() ? QStringLiteral("") : value.left(size);
}

QString utcText(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODate);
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
    Origin o;
    o.user = qEnvironmentVariable("USER");
    if (o.user.isEmpty())
        o.user = qEnvironmentVariable("USERNAME"); // Windows
    if (o.user.isEmpty())
        o.user = qEnvironmentVariable("LOGNAME");
#ifdef Q_OS_UNIX
    // A scheduled task may run without any of them.
    if (o.user.isEmpty())
        if (const passwd *pw = ::getpwuid(::geteuid()))
            o.user = QString::fromLocal8Bit(pw->pw_name);
#endif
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
    programOverride() = program;
}

namespace {

AccessEntry entryNow(AccessEntry::Action action, const QString &details)
{
    const AccessLog::Origin o = AccessLog::origin();
    AccessEntry e;
    e.at = QDateTime::currentDateTimeUtc();
    e.user = o.user;
    e.host = o.host;
    e.program = o.program;
    e.action = action;
    e.details = details;
    return e;
}

} // namespace

bool AccessLog::append(CallArchive &archive, AccessEntry::Action action, const QString &details)
{
    return archive.appendAccess(entryNow(action, details));
}

bool AccessLog::append(CallArchive &archive, const AccessEntry &entry)
{
    return archive.appendAccess(entry);
}

ArchiveError AccessLog::append(const QString &location, AccessEntry::Action action,
    const QString &details, const ExtraTexts &texts)
{
    CallArchive::Options options;
    options.texts = texts;
    CallArchive archive(options);
    if (!archive.open(location) || !append(archive, action, details))
        return archive.lastError();
    return {};
}

std::optional<QList<AccessEntry>> AccessLog::read(
    CallArchive &archive, const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    return archive.accessLines(from, to);
}

bool CallArchive::logAccess(const AccessEntry &entry)
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("INSERT INTO access_log(logged_at, os_user, host, program, action, "
                             "details) VALUES (?, ?, ?, ?, ?, ?)"));
    const QString name = entry.action == AccessEntry::Action::Other
        ? entry.actionName
        : AccessLog::actionName(entry.action);
    // Text as the archive keeps it: a host or user name of any length is cut,
    // never refused, so the line is written whatever the PC is called.
    q.addBindValue(utcText(entry.at.isValid() ? entry.at : QDateTime::currentDateTimeUtc()));
    q.addBindValue(text(entry.user, 200));
    q.addBindValue(text(entry.host, 200));
    q.addBindValue(text(entry.program, 32));
    q.addBindValue(text(name, 32));
    q.addBindValue(text(entry.details, 100000));
    return exec(q, phrase(ExtraTexts::Key::FaseScritturaRegistro));
}

bool CallArchive::logAccess(AccessEntry::Action action, const QString &details)
{
    return logAccess(entryNow(action, details));
}

bool CallArchive::appendAccess(const AccessEntry &entry)
{
    m_error = {};
    if (!isOpen())
        return fail(ArchiveError::Kind::CannotOpen,
            phrase(ExtraTexts::Key::MessArchNonAperto).arg(m_displayName));
    if (m_readOnly)
        return fail(ArchiveError::Kind::ReadOnly,
            phrase(ExtraTexts::Key::MessRegistroSoloLettura).arg(m_displayName));
    if (!begin())
        return false;
    if (!logAccess(entry))
        return rollback(), false;
    return commit();
}

std::optional<QList<AccessEntry>> CallArchive::accessLines(
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    m_error = {};
    QString sql = QStringLiteral("SELECT id, logged_at, os_user, host, program, action, details "
                                 "FROM access_log WHERE 1 = 1");
    QVariantList binds;
    if (from) {
        sql += QStringLiteral(" AND logged_at >= ?");
        binds << utcText(*from);
    }
    if (to) {
        sql += QStringLiteral(" AND logged_at <= ?");
        binds << utcText(*to);
    }
    sql += QStringLiteral(" ORDER BY id");
    QSqlQuery q(database());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!exec(q, phrase(ExtraTexts::Key::FaseLetturaRegistro)))
        return std::nullopt;
    QList<AccessEntry> lines;
    while (q.next()) {
        AccessEntry e;
        e.id = q.value(0).toLongLong();
        e.at = QDateTime::fromString(q.value(1).toString(), Qt::ISODate).toUTC();
        e.user = q.value(2).toString();
        e.host = q.value(3).toString();
        e.program = q.value(4).toString();
        e.actionName = q.value(5).toString();
        e.action = AccessLog::actionOf(e.actionName);
        e.details = q.value(6).toString();
        lines << e;
    }
    return lines;
}
