#include "archive/archivedialect.h"

#include "archive/serverlocation.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

ArchiveDialect makeSqlite()
{
    ArchiveDialect d;
    d.engine = ArchiveDialect::Engine::Sqlite;
    d.driver = QStringLiteral("QSQLITE");
    // WAL: readers never block the importer, and a killed import leaves the
    // file as the last commit left it. FULL syncs the log at every commit (one
    // per batch), so a power cut cannot lose a commit that was reported.
    d.afterOpen = { QStringLiteral("PRAGMA journal_mode=WAL"),
        QStringLiteral("PRAGMA synchronous=FULL"), QStringLiteral("PRAGMA foreign_keys=ON"),
        // A large import touches the index of call times all over: keep it in memory.
        QStringLiteral("PRAGMA cache_size=-65536"),
        // The viewer's totals group, and its indexes sort, in temporary
        // tables: in memory, not in a file.
        QStringLiteral("PRAGMA temp_store=MEMORY") };
    d.beginWrite = QStringLiteral("BEGIN IMMEDIATE");
    // In WAL the first read takes the snapshot the rest of the transaction sees.
    d.beginRead = QStringLiteral("BEGIN");
    d.addDevice = QStringLiteral("INSERT OR IGNORE INTO devices(name) VALUES (?)");
    d.returningId = QStringLiteral(" RETURNING id");
    d.indexExists = QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
    d.addColumn = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2");
    d.rowsPerInsert = 100; // 900 values, far below SQLite's 32766
    return d;
}

ArchiveDialect makePostgres()
{
    ArchiveDialect d;
    d.engine = ArchiveDialect::Engine::Postgres;
    d.driver = QStringLiteral("QPSQL");
    d.beginWrite = QStringLiteral("BEGIN");
    d.beginRead = QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    // Any fixed key: every Vocard that upgrades the schema waits on the same one.
    d.lockSchema = QStringLiteral("SELECT pg_advisory_xact_lock(86270101)");
    d.lockDevice = QStringLiteral("SELECT id FROM devices WHERE id = ? FOR UPDATE");
    d.lockKeys = QStringLiteral("SELECT pg_advisory_xact_lock(86270102)");
    d.lockKeysShared = QStringLiteral("SELECT pg_advisory_xact_lock_shared(86270102)");
    d.addColumn = QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2");
    d.addDevice
        = QStringLiteral("INSERT INTO devices(name) VALUES (?) ON CONFLICT (name) DO NOTHING");
    d.returningId = QStringLiteral(" RETURNING id");
    d.indexExists
        = QStringLiteral("SELECT 1 FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid"
                         " JOIN pg_namespace n ON n.oid = c.relnamespace"
                         " WHERE c.relname = ? AND i.indisvalid"
                         " AND n.nspname = ANY (current_schemas(false))");
    d.createIndexOnline = QStringLiteral("CREATE INDEX CONCURRENTLY");
    d.dropIndex = QStringLiteral("DROP INDEX CONCURRENTLY IF EXISTS ");
    d.sessionId = QStringLiteral("SELECT pg_backend_pid()");
    d.cancelSession = QStringLiteral("SELECT pg_cancel_backend(?)");
    d.rowsPerInsert = 500; // 4500 values, below the 65535 of the protocol
    d.pagedReads = true;
    d.mergesOrderedUnion = false;
    return d;
}

} // namespace

const ArchiveDialect &ArchiveDialect::sqlite()
{
    static const ArchiveDialect d = makeSqlite();
    return d;
}

const ArchiveDialect &ArchiveDialect::postgres()
{
    static const ArchiveDialect d = makePostgres();
    return d;
}

const ArchiveDialect &ArchiveDialect::forLocation(const QString &location)
{
    return ServerLocation::isServer(location) ? postgres() : sqlite();
}

const ArchiveDialect &ArchiveDialect::of(const QSqlDatabase &db)
{
    return db.driverName() == postgres().driver ? postgres() : sqlite();
}

void ArchiveDialect::configure(
    QSqlDatabase &db, const QString &location, int waitMs, bool readOnly, bool immutable) const
{
    if (engine == Engine::Sqlite) {
        db.setDatabaseName(location);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(waitMs);
        if (readOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        if (immutable) {
            // A URI, every character of the path escaped as SQLite wants.
            db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(location).absoluteFilePath())
                                   .toString(QUrl::FullyEncoded)
                + QStringLiteral("?immutable=1"));
            options += QStringLiteral(";QSQLITE_OPEN_URI");
        }
        db.setConnectOptions(options);
        return;
    }
    // The location reaches libpq meaning what it means to psql: the URI read
    // by libpq's rules, every option quoted. A password stays in the URI or
    // the service file and is never shown (see displayName).
    const QString l = location.trimmed();
    if (!l.startsWith(QLatin1String("postgres"), Qt::CaseInsensitive)) {
        db.setConnectOptions(l); // "service=NAME ...": libpq's own keywords
        return;
    }
    const ServerLocation server = ServerLocation::parse(l);
    db.setHostName(server.value(QStringLiteral("host")));
    db.setDatabaseName(server.value(QStringLiteral("dbname")));
    db.setUserName(server.value(QStringLiteral("user")));
    db.setPassword(server.value(QStringLiteral("password")));
    db.setConnectOptions(server.keywordString(ServerLocation::quotedByDriver()));
}

QStringList ArchiveDialect::sessionStatements(int waitMs, bool readOnly) const
{
    if (engine == Engine::Sqlite)
        // A reader takes the file's journal as it finds it.
        return readOnly ? QStringList { QStringLiteral("PRAGMA query_only=ON") } : afterOpen;
    QStringList out = afterOpen;
    out << QStringLiteral("SET lock_timeout = %1").arg(waitMs);
    // "already exists, skipping" and the like are no news for the operator.
    out << QStringLiteral("SET client_min_messages = warning");
    // The archive's statements are short reads and batched writes: compiling
    // them costs more (a third of a second each) than it could ever save.
    out << QStringLiteral("SET jit = off");
    if (readOnly)
        out << QStringLiteral("SET default_transaction_read_only = on");
    return out;
}

QString ArchiveDialect::displayName(const QString &location) const
{
    if (engine == Engine::Sqlite)
        return QDir::toNativeSeparators(QFileInfo(location).absoluteFilePath());
    return ServerLocation::parse(location).shown;
}

ArchiveError::Kind ArchiveDialect::classify(const QSqlError &error) const
{
    using Kind = ArchiveError::Kind;
    const QString code = error.nativeErrorCode();
    if (engine == Engine::Sqlite) {
        bool ok = false;
        const int primary = code.toInt(&ok) & 0xFF; // extended codes keep it in the low byte
        if (ok) {
            switch (primary) {
            case 5: // SQLITE_BUSY
            case 6: // SQLITE_LOCKED
                return Kind::Locked;
            case 3: // SQLITE_PERM
            case 8: // SQLITE_READONLY
                return Kind::ReadOnly;
            case 11: // SQLITE_CORRUPT
            case 26: // SQLITE_NOTADB
                return Kind::Corrupt;
            case 13: // SQLITE_FULL
                return Kind::Full;
            case 14: // SQLITE_CANTOPEN
                return Kind::CannotOpen;
            case 18: // SQLITE_TOOBIG
            case 19: // SQLITE_CONSTRAINT
            case 20: // SQLITE_MISMATCH
                return Kind::Refused;
            default:
                break;
            }
        }
        if (error.type() == QSqlError::ConnectionError)
            return Kind::CannotOpen;
        return Kind::Failed;
    }
    // SQLSTATE classes of PostgreSQL.
    if (code == QLatin1String("55P03") || code == QLatin1String("40P01")
        || code == QLatin1String("57014"))
        return Kind::Locked;
    if (code == QLatin1String("25006") || code == QLatin1String("42501"))
        return Kind::ReadOnly;
    if (code.startsWith(QLatin1String("53")))
        return Kind::Full;
    if (code.startsWith(QLatin1String("XX")))
        return Kind::Corrupt;
    // Data exceptions (a value too long) and integrity constraints.
    if (code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23")))
        return Kind::Refused;
    if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("28"))
        || code == QLatin1String("3D000") || error.type() == QSqlError::ConnectionError)
        return Kind::CannotOpen;
    return Kind::Failed;
}
