#pragma once

#include "archive/archivedialect.h"
#include "archive/archiveerror.h"
#include "archive/archivetransaction.h"
#include "archive/sqlpart.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <optional>

class ExtraTexts;

// One connection to an archive: a SQLite file or a PostgreSQL server, opened
// with its session settings, and the write of ours that is open on it. It
// knows nothing of the schema (SchemaUpgrader) nor of what the tables hold
// (the stores), and says what went wrong only by kind and cause: the stores
// put it into the operator's words (ArchiveMessages). Use it from the thread
// that opened it.
class ArchiveConnection {
public:
    struct Options {
        // How long a statement waits for another program that is writing (ms).
        int waitMs = 10000;
        // Opens for reading only; nothing is created.
        bool readOnly = false;
        // A SQLite file that cannot be written here (a read-only disk, a folder
        // the user may not write) is opened for reading only, not refused.
        bool readOnlyIfUnwritable = false;
        // Whether a file or folder may be written; unset: as the system says.
        std::function<bool(const QString &path)> canWrite;
    };

    ArchiveConnection();
    ~ArchiveConnection();
    ArchiveConnection(const ArchiveConnection &) = delete;
    ArchiveConnection &operator=(const ArchiveConnection &) = delete;

    // A location is a file path, "postgresql://host/db?..." or "service=NAME".
    bool open(const QString &location, const Options &options);
    void close();
    bool isOpen() const;
    // Open for reading only: asked for, or the file could not be written.
    bool isReadOnly() const { return m_readOnly; }
    // The archive as messages name it (the file's full path).
    QString displayName() const { return m_displayName; }
    const ArchiveDialect &dialect() const { return *m_dialect; }
    QSqlDatabase database() const;
    int waitMs() const { return m_options.waitMs; }

    // The last failure. The connection fills in its kind, cause and detail;
    // whoever reports it puts the message in (error()).
    const ArchiveError &lastError() const { return m_error; }
    ArchiveError &error() { return m_error; }
    // Notes a database's failure (cause Statement unless said), undoing the
    // write that is open: PostgreSQL refuses every statement of a failed
    // transaction, even the freeing of the prepared ones still in scope.
    bool fail(const QSqlError &error, ArchiveError::Cause cause = ArchiveError::Cause::Statement);
    bool fail(ArchiveError::Kind kind, ArchiveError::Cause cause, const QString &detail = {});

    // ---- statements: SQL text with a "?" for each value, the values bound.
    // Runs a statement prepared on q (values bound); false (lastError) when refused.
    bool exec(QSqlQuery &q);
    bool exec(const SqlPart &statement);
    // The rows of a query, read forward only; none (lastError) when refused.
    std::optional<QSqlQuery> query(const SqlPart &statement);

    // ---- the write of ours: at most one at a time
    bool begin();
    bool commit();
    // Undoes the open write; nothing when there is none.
    void rollback();
    bool inWrite() const { return m_write.has_value(); }
    // Within the open write on a server: holds off other imports of the
    // device until commit, waiting lockWaitMs at most.
    bool lockDevice(qint64 device, int lockWaitMs);

private:
    Options m_options;
    const ArchiveDialect *m_dialect;
    QString m_connection;
    QString m_displayName;
    ArchiveError m_error;
    std::optional<ArchiveTransaction> m_write;
    bool m_readOnly = false;
};

// A connection and the language its users report failures in: what the
// parts beside the stores (alerts, the access log, roles, copies) take.
struct ArchiveSession {
    ArchiveConnection &connection;
    const ExtraTexts &texts;
};
