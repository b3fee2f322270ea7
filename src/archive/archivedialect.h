#pragma once

#include "archive/archiveerror.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

class QSqlError;

// Everything that differs between the two databases the archive runs on: the
// embedded SQLite file (QSQLITE) and a shared PostgreSQL server (QPSQL). The
// rest of the archive speaks plain SQL with bound values only.
struct ArchiveDialect {
    enum class Engine { Sqlite, Postgres };

    static const ArchiveDialect &sqlite();
    static const ArchiveDialect &postgres();
    // A PostgreSQL server for "postgresql://host/db?..." or "service=NAME" (the
    // libpq forms), the SQLite file of that path for anything else.
    static const ArchiveDialect &forLocation(const QString &location);
    // The dialect of an open connection.
    static const ArchiveDialect &of(const QSqlDatabase &db);

    Engine engine;
    QString driver; // the Qt SQL driver name

    // Run once on every new connection (journal, durability, foreign keys).
    QStringList afterOpen;
    // Starts a transaction that will write. On SQLite it takes the write lock at
    // once, so two importers never both read a series and then collide.
    QString beginWrite;
    // Holds off every other program's schema upgrade until commit ("" when
    // beginWrite already does).
    QString lockSchema;
    // Serialises imports of one device (bound: the device id); "" when beginWrite
    // already serialises every writer.
    QString lockDevice;
    // Held by the viewer while it keys every call by its categories (exclusive)
    // and by an import from reading the keys until it commits (shared); ""
    // when beginWrite already serialises every writer.
    QString lockKeys;
    QString lockKeysShared;
    // Starts a transaction that only reads, every statement in it seeing the
    // archive as it was at its first (see ArchiveTransaction).
    QString beginRead;
    // "ALTER TABLE %1 ADD COLUMN %2", safe to run again where the database allows.
    QString addColumn;
    // Adds a device by name (bound: the name) unless it is there already.
    QString addDevice;
    // One row when a usable index of that name (bound) exists, none otherwise.
    QString indexExists;
    // How an index is made outside a transaction (see ArchiveIndex): on
    // PostgreSQL without holding off imports meanwhile (CONCURRENTLY). A build
    // broken off there leaves an unusable index of the name behind, which
    // dropIndex (followed by the name) removes before the next try ("" where
    // no such index is left).
    QString createIndexOnline = QStringLiteral("CREATE INDEX");
    QString dropIndex;
    // The server's number for this connection, and the statement that stops
    // what the connection of that number (bound) is running ("" where the
    // statements of another connection cannot be stopped).
    QString sessionId;
    QString cancelSession;
    // Appended to an INSERT to get the new row's id back as a one-row result.
    QString returningId;
    // How many rows one multi-row INSERT of records may carry within the
    // driver's limit on bound values.
    int rowsPerInsert;

    // A long result is read a page at a time (LIMIT and OFFSET), each page
    // whole: the driver streams a forward-only query only until the next
    // statement on its connection, and the server plans a query without a
    // limit for its last row rather than its first. A result read whole, as
    // the totals are, then comes faster in one piece than row by row.
    bool pagedReads = false;
    // A UNION ALL of parts each read in index order and sorted as a whole is
    // merged, not sorted (SQLite). Elsewhere the calls of several users in
    // time order come from one query, which the server plans by their share.
    bool mergesOrderedUnion = true;

    // Points a fresh connection at the location: the file, or the server with
    // its options. waitMs is how long a statement waits for another program's
    // lock before it fails as Locked; readOnly opens the file for reading only,
    // immutable as a file no one changes meanwhile (SQLite reads it without
    // making its shared index, which a folder it may not write has no room for).
    void configure(QSqlDatabase &db, const QString &location, int waitMs, bool readOnly,
        bool immutable = false) const;
    // Statements run after configure's connection opens, with its wait.
    QStringList sessionStatements(int waitMs, bool readOnly) const;
    // The location as messages name it: the file's full path, or the server
    // address without its password.
    QString displayName(const QString &location) const;

    // The kind of failure a database error stands for.
    ArchiveError::Kind classify(const QSqlError &error) const;
};

// How a long rewrite of the archive is cut into writes of their own, so an
// import waits for one of them at most; after runs between two of them (tests
// act there as another program would).
struct RewriteSteps {
    qint64 size = 50000; // calls per write
    std::function<void()> after;

    // Carried by the table of keys or prefixes while a rewrite by it runs: no
    // number starts with it, so no reader takes the table for its own.
    static QString mark() { return QStringLiteral("~"); }
    // Why a rewrite stopped when another program's rewrite took its place.
    static QString overtaken()
    {
        return QStringLiteral("the categories were changed by another program");
    }
};
