#pragma once

#include "archive/archivedialect.h"
#include "archive/schemaupgrader.h"

#include <QList>
#include <QString>
#include <QStringList>

// An index as the archive defines it; each dialect's statement is made from it.
struct ArchiveIndex {
    ArchiveIndex(QString name, QString table, QString columns, QString method = {})
        : name(std::move(name))
        , table(std::move(table))
        , columns(std::move(columns))
        , method(std::move(method))
    {
    }

    QString name;
    QString table;
    QString columns; // as in the parentheses: "user_no, called_at"
    QString method; // "" for the default; "gin" and the like on PostgreSQL

    // Inside a transaction (an upgrade): "CREATE INDEX IF NOT EXISTS ...".
    QString createStatement() const;
    // Outside any transaction, without holding off imports where the dialect
    // can (CONCURRENTLY on PostgreSQL).
    QString createOnlineStatement(const ArchiveDialect &dialect) const;
    // Removes what a broken-off online build left ("" where nothing is left).
    QString dropBrokenStatement(const ArchiveDialect &dialect) const;
};

// Every table, index and view of every version of the archive, and of the
// pending file beside a server's archive; SchemaUpgrader runs them.
namespace ArchiveSchema {

// The archive's versions, for SchemaUpgrader.
SchemaPlan plan(const ArchiveDialect &dialect);
// The pending file's (PendingArchive), a SQLite file of its own.
SchemaPlan outboxPlan();

// Statements that bring the schema from version i to version i + 1, for i =
// 0, 1, ...; the size is the version this program writes.
QList<QStringList> upgrades(const ArchiveDialect &dialect);
int version();
// The oldest version a reader can read as it is: later versions only added
// indexes and what the viewer keeps to be fast, which a reader does without.
// A reader must not upgrade, so it takes such an archive unchanged.
inline constexpr int oldestReadable = 1;
// The version from which a user's names hold from a day (entry_names.from_day).
inline constexpr int datedNamesVersion = 15;

// The indexes the viewer's sorts and filters read, made after an upgrade by
// the viewer's preparation (they take long on a large archive).
QList<ArchiveIndex> viewIndexes();
// Indexes the viewer adds where the server lets it, after its own; a refusal
// (an extension the server lacks, no right to add it) costs only speed. What
// they need first comes in optionalViewSetup.
QStringList optionalViewSetup(const ArchiveDialect &dialect);
QList<ArchiveIndex> optionalViewIndexes(const ArchiveDialect &dialect);

} // namespace ArchiveSchema
