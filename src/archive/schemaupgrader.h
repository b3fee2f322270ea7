#pragma once

#include "archive/archiveerror.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>

// The versions of one database's schema: the archive's (ArchiveSchema::plan)
// or the pending file's (ArchiveSchema::outboxPlan).
struct SchemaPlan {
    // Where the database notes its version.
    enum class Keeper {
        Table, // the one row of schema_version
        UserVersion, // SQLite's PRAGMA user_version
    };
    Keeper keeper = Keeper::Table;
    // Run in each upgrade's transaction before the version is read (the
    // table of the version itself).
    QStringList bootstrap;
    // Holds off every other program's upgrade until commit ("" where the
    // transaction already does).
    QString lock;
    // The statements from version i to version i + 1, for i = 0, 1, ...; the
    // size is the version this program writes.
    QList<QStringList> versions;
    // What a version fills in that its statements cannot, in the same
    // transaction after them: version is the one reached, fresh whether the
    // database had none before this opening.
    std::function<bool(QSqlDatabase &db, int version, bool fresh, QSqlError *error)> fill;
    // The oldest version a reader may read as it is.
    int oldestReadable = 1;

    int version() const { return int(versions.size()); }
};

// Brings a database up to the plan's version, one transaction per version: a
// version applied stays applied whatever stops the next one, and no upgrade
// holds the database for longer than one version takes. Several programs may
// start at once: each version goes to the first that takes the lock, the
// others find it done. A reader upgrades nothing: it takes a database of a
// version it may read as it is.
//
// Errors come back typed (ArchiveError::Cause); the caller words them.
namespace SchemaUpgrader {

ArchiveError upgrade(QSqlDatabase db, const SchemaPlan &plan, bool readOnly);

} // namespace SchemaUpgrader
