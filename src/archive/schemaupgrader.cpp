#include "archive/schemaupgrader.h"

#include "archive/archivedialect.h"
#include "archive/archivetransaction.h"

#include <QSqlQuery>
#include <optional>

namespace {

using Cause = ArchiveError::Cause;
using Kind = ArchiveError::Kind;

ArchiveError failure(const QSqlDatabase &db, const QSqlError &sql, Cause cause, int version = 0)
{
    ArchiveError e;
    e.kind = ArchiveDialect::of(db).classify(sql);
    if (e.kind == Kind::None)
        e.kind = Kind::Failed;
    e.cause = cause;
    e.version = version;
    e.detail = sql.databaseText().trimmed();
    if (e.detail.isEmpty())
        e.detail = sql.driverText().trimmed();
    return e;
}

ArchiveError failure(Kind kind, Cause cause, int version = 0)
{
    ArchiveError e;
    e.kind = kind;
    e.cause = cause;
    e.version = version;
    return e;
}

QString readStatement(SchemaPlan::Keeper keeper)
{
    return keeper == SchemaPlan::Keeper::Table
        ? QStringLiteral("SELECT MAX(version) FROM schema_version")
        : QStringLiteral("PRAGMA user_version");
}

// The version noted; none (and *error) where it cannot be read, which for a
// table is also a database that has none yet.
std::optional<int> readVersion(QSqlDatabase &db, SchemaPlan::Keeper keeper, QSqlError *error)
{
    QSqlQuery q(db);
    if (!q.exec(readStatement(keeper))) {
        *error = q.lastError();
        return std::nullopt;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

bool writeVersion(ArchiveTransaction &t, SchemaPlan::Keeper keeper, int version)
{
    if (keeper == SchemaPlan::Keeper::Table)
        return t.exec(QStringLiteral("DELETE FROM schema_version"))
            && t.exec(
                QStringLiteral("INSERT INTO schema_version(version) VALUES (?)"), { version });
    // A pragma takes no bound value; the number is the program's own.
    return t.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// One version in a transaction of its own; found is the version after it
// (another program's, when that one went ahead meanwhile).
ArchiveError upgradeOne(QSqlDatabase &db, const SchemaPlan &plan, int &found, bool fresh)
{
    ArchiveTransaction t(db);
    if (!t.ok())
        return failure(db, t.sqlError(), Cause::Beginning);
    if (!plan.lock.isEmpty() && !t.exec(plan.lock))
        return failure(db, t.sqlError(), Cause::Upgrading);
    for (const QString &statement : plan.bootstrap)
        if (!t.exec(statement))
            return failure(db, t.sqlError(), Cause::Upgrading);
    QSqlError error;
    const std::optional<int> now = readVersion(db, plan.keeper, &error);
    if (!now)
        return failure(db, error, Cause::ReadingVersion);
    if (*now > plan.version())
        return failure(Kind::TooNew, Cause::NewerVersion, *now);
    if (*now != found) {
        // Another program went ahead meanwhile.
        found = *now;
        return t.commit() ? ArchiveError {} : failure(db, t.sqlError(), Cause::Saving);
    }
    const int next = found + 1;
    for (const QString &statement : plan.versions.at(found))
        if (!t.exec(statement))
            return failure(db, t.sqlError(), Cause::Upgrading, next);
    if (plan.fill && !plan.fill(db, next, fresh, &error))
        return failure(db, error, Cause::Upgrading, next);
    if (!writeVersion(t, plan.keeper, next))
        return failure(db, t.sqlError(), Cause::Upgrading);
    if (!t.commit())
        return failure(db, t.sqlError(), Cause::Saving);
    found = next;
    return {};
}

} // namespace

ArchiveError SchemaUpgrader::upgrade(QSqlDatabase db, const SchemaPlan &plan, bool readOnly)
{
    const int current = plan.version();
    // The common case reads one row and takes no lock.
    QSqlError error;
    const std::optional<int> seen = readVersion(db, plan.keeper, &error);
    if (seen && *seen == current)
        return {};
    // A damaged file or a lock shows here already; a missing table is a new database.
    if (!seen && ArchiveDialect::of(db).classify(error) != Kind::Failed)
        return failure(db, error, Cause::ReadingVersion);
    if (seen && *seen > current)
        return failure(Kind::TooNew, Cause::NewerVersion, readOnly ? 0 : *seen);
    if (readOnly) {
        if (seen && *seen >= plan.oldestReadable)
            return {};
        return failure(Kind::CannotOpen, Cause::NotYetReadable);
    }
    int found = seen.value_or(0);
    const bool fresh = found == 0;
    while (found < current)
        if (ArchiveError e = upgradeOne(db, plan, found, fresh); e.isError())
            return e;
    return {};
}
