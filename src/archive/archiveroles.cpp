#include "archive/archiveroles.h"

#include "archive/archiveconnection.h"

#include <QSqlQuery>

namespace {

// Made of letters, digits and "_" only, so it goes into the statements as an
// identifier (a role name cannot be a bound value) without quoting trouble.
QString roleBase(const QString &database)
{
    QString base;
    for (const QChar c : database.toLower())
        base += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_')
            ? c
            : QLatin1Char('_');
    if (base.isEmpty())
        base = QStringLiteral("vocard");
    // PostgreSQL keeps 63 bytes of a name; the longest suffix is 9.
    return base.left(63 - 9);
}

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// Creates a group role unless there is one of the name (CREATE ROLE has no
// IF NOT EXISTS). The name is a literal here: a DO block takes no bound values.
QString createRole(const QString &name)
{
    return QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                          "'%1') THEN CREATE ROLE %2 NOLOGIN; END IF; END $$")
        .arg(name, quoted(name));
}

} // namespace

ArchiveRoles::Names ArchiveRoles::names(const QString &database)
{
    const QString base = roleBase(database);
    return { base + QStringLiteral("_operator"), base + QStringLiteral("_viewer"),
        base + QStringLiteral("_auditor") };
}

QStringList ArchiveRoles::statements(const QString &database)
{
    const Names n = names(database);
    const QString op = quoted(n.operatorRole);
    const QString viewer = quoted(n.viewer);
    const QString auditor = quoted(n.auditor);
    QStringList out;
    out << createRole(n.operatorRole) << createRole(n.viewer) << createRole(n.auditor);

    // The masked view comes with the schema (ArchiveSchema). It reads with
    // its owner's rights, so the viewer needs none on records.

    // From a clean slate, so a second run takes back what a role no longer has.
    for (const QString &role : { op, viewer, auditor })
        out << QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(role)
            << QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(role)
            // Every login notes what it did; none changes or deletes a line.
            << QStringLiteral("GRANT SELECT ON schema_version TO %1").arg(role)
            << QStringLiteral("GRANT INSERT ON access_log TO %1").arg(role);

    out << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public "
                          "TO %1")
               .arg(op)
        << QStringLiteral("REVOKE UPDATE, DELETE, TRUNCATE ON access_log FROM %1").arg(op)
        << QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %1").arg(op);

    // What the window shows beside the calls: names, categories, the counts.
    out << QStringLiteral("GRANT SELECT ON records_masked, devices, downloads, entry_names, "
                          "category_rules, call_categories, call_prefixes, call_days, "
                          "archive_flags, retention_policy TO %1")
               .arg(viewer);

    out << QStringLiteral("GRANT SELECT ON call_days, access_log TO %1").arg(auditor);
    return out;
}

QString ArchiveRoles::Rights::kind() const
{
    if (importCalls && fullNumbers)
        return QStringLiteral("operator");
    if (readCalls)
        return QStringLiteral("viewer");
    if (readLog)
        return QStringLiteral("auditor");
    return {};
}

ArchiveRoles::Rights ArchiveRoles::rightsOf(ArchiveSession session)
{
    ArchiveConnection &archive = session.connection;
    Rights r;
    if (archive.dialect().engine != ArchiveDialect::Engine::Postgres) {
        if (archive.isReadOnly())
            r.writeLog = r.changeCategories = r.importCalls = false;
        return r;
    }
    // A table the archive does not have (the view before roles were made)
    // is one the login may not read.
    const auto may = [&archive](const char *table, const char *privilege) {
        QSqlQuery q(archive.database());
        const QString name = QLatin1String(table);
        return SqlPart {
            QStringLiteral("SELECT CASE WHEN to_regclass(?) IS NULL THEN FALSE ELSE "
                           "has_table_privilege(to_regclass(?), ?) END"),
            { name, name, QString(QLatin1String(privilege)) }
        }.run(q)
            && q.next() && q.value(0).toBool();
    };
    r.fullNumbers = may("records", "SELECT");
    r.readCalls = r.fullNumbers || may("records_masked", "SELECT");
    r.readCounts = may("call_days", "SELECT");
    r.readLog = may("access_log", "SELECT");
    r.writeLog = !archive.isReadOnly() && may("access_log", "INSERT");
    r.changeCategories = !archive.isReadOnly() && may("category_rules", "DELETE");
    r.importCalls = !archive.isReadOnly() && may("records", "INSERT");
    return r;
}
