// The statements of every released version of the archive and of the pending
// file stay as they were (a file upgraded today must get what one upgraded then
// got), and a new archive gets the schema it always got.
#include "archive/archivedialect.h"
#include "archive/archiveschema.h"
#include "archive/callarchive.h"
#include "archive/pendingarchive.h"
#include "archive/schemaupgrader.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The versions released so far. A new version adds its statements at the end
// of the files and raises this; the lines above it never change.
constexpr int kReleased = 15;
constexpr int kOutboxReleased = 2;

QString frozenText(const QList<QStringList> &upgrades)
{
    QString out;
    for (int v = 0; v < upgrades.size(); ++v) {
        out += QStringLiteral("-- version %1\n").arg(v + 1);
        for (const QString &statement : upgrades.at(v))
            out += statement + QStringLiteral(";\n");
    }
    return out;
}

} // namespace

class TestArchiveSchema : public QObject {
    Q_OBJECT

    // Compares with the file of data; where they differ, the text made now is
    // left beside the build for a look (and to replace the file when a
    // change of it is meant, which a released version never is).
    void compareWithFile(const QString &text, const QString &name)
    {
        QFile file(QStringLiteral(VOCARD_SCHEMA_DATA "/") + name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QString expected = QString::fromUtf8(file.readAll());
        if (text != expected) {
            QFile now(QDir::current().filePath(name));
            if (now.open(QIODevice::WriteOnly | QIODevice::Truncate))
                now.write(text.toUtf8());
            QFAIL(qPrintable(
                QStringLiteral("%1 differs from %2").arg(now.fileName(), file.fileName())));
        }
    }

private slots:
    void releasedVersionsUnchanged_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }
    void releasedVersionsUnchanged()
    {
        QFETCH(bool, server);
        QCOMPARE(ArchiveSchema::version(), kReleased);
        compareWithFile(frozenText(ArchiveSchema::upgrades(
                            server ? ArchiveDialect::postgres() : ArchiveDialect::sqlite())),
            server ? QStringLiteral("upgrades-postgres.sql")
                   : QStringLiteral("upgrades-sqlite.sql"));
    }

    void outboxVersionsUnchanged()
    {
        const SchemaPlan plan = ArchiveSchema::outboxPlan();
        QCOMPARE(plan.version(), kOutboxReleased);
        compareWithFile(frozenText(plan.versions), QStringLiteral("upgrades-outbox.sql"));
    }

    // Each version commits on its own: one that fails leaves the versions
    // before it applied and noted, and the next opening goes on from there.
    void upgradeStopsAtTheFailedVersion()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "upgrade");
            db.setDatabaseName(dir.filePath("plan.db"));
            QVERIFY(db.open());
            SchemaPlan plan;
            plan.bootstrap = { "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER)" };
            plan.versions = { { "CREATE TABLE a (x INTEGER)" }, { "CREATE TABLE b (x INTEGER)" },
                { "CREATE TABLE c (x INTEGER)", "CREATE TABLE a (x INTEGER)" } };
            const ArchiveError e = SchemaUpgrader::upgrade(db, plan, false);
            QCOMPARE(e.cause, ArchiveError::Cause::Upgrading);
            QCOMPARE(e.version, 3);
            QSqlQuery q(db);
            QVERIFY(q.exec("SELECT MAX(version), COUNT(*) FROM schema_version") && q.next());
            QCOMPARE(q.value(0).toInt(), 2);
            QCOMPARE(q.value(1).toInt(), 1);
            QVERIFY(db.tables().contains("b"));
            QVERIFY(!db.tables().contains("c"));

            plan.versions[2] = { "CREATE TABLE c (x INTEGER)" };
            QVERIFY(!SchemaUpgrader::upgrade(db, plan, false).isError());
            QVERIFY(q.exec("SELECT MAX(version), COUNT(*) FROM schema_version") && q.next());
            QCOMPARE(q.value(0).toInt(), 3);
            QCOMPARE(q.value(1).toInt(), 1);
            // A reader takes a version it may read and refuses a newer one.
            QVERIFY(!SchemaUpgrader::upgrade(db, plan, true).isError());
            plan.versions.removeLast();
            QCOMPARE(
                SchemaUpgrader::upgrade(db, plan, false).cause, ArchiveError::Cause::NewerVersion);
        }
        QSqlDatabase::removeDatabase("upgrade");
    }

    // A pending file of the first versions is an archive of its own: each
    // series becomes a batch set aside, and the archive's tables go.
    void pendingFileOfTheFirstVersions()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("pending.sqlite");
        {
            CallArchive old;
            QVERIFY(old.open(path));
            RegisterBatch batch;
            batch.device = "Sede 2";
            batch.year = 2023;
            for (int i = 0; i < 3; ++i)
                batch.records += QByteArray(RegisterBatch::RecordSize, char(i + 1));
            QVERIFY(old.addRegister(batch).complete);
            QSqlQuery q(old.database());
            QVERIFY(q.exec("PRAGMA user_version = 0"));
        }
        PendingArchive pending("postgresql://localhost/branches", path);
        QString error;
        const std::optional<QList<PendingBatch>> batches = pending.list(&error);
        QVERIFY2(batches, qPrintable(error));
        QCOMPARE(batches->size(), 1);
        QCOMPARE(batches->first().batch.device, QStringLiteral("Sede 2"));
        QCOMPARE(batches->first().batch.year, 2023);
        QCOMPARE(batches->first().records, qint64(3));
        QVERIFY(batches->first().setAside);
        QVERIFY(batches->first().target.isEmpty());
        QVERIFY(!batches->first().reason.isEmpty());
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "pending");
        {
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QStringList tables = db.tables();
            tables.sort();
            QCOMPARE(tables, QStringList({ "pending_batches", "sqlite_sequence" }));
            QSqlQuery q(db);
            QVERIFY(q.exec("PRAGMA user_version") && q.next());
            QCOMPARE(q.value(0).toInt(), kOutboxReleased);
            db.close();
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("pending");
    }

    void newArchiveSchema()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString text;
        {
            CallArchive archive;
            QVERIFY(archive.open(dir.filePath("new.db")));
            QSqlQuery q(archive.database());
            QVERIFY(q.exec("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, "
                           "name"));
            while (q.next())
                text += QStringLiteral("%1 %2 %3\n%4\n")
                            .arg(q.value(0).toString(), q.value(1).toString(),
                                q.value(2).toString(), q.value(3).toString());
        }
        compareWithFile(text, QStringLiteral("new-archive-sqlite.txt"));
    }
};

QTEST_GUILESS_MAIN(TestArchiveSchema)
#include "tst_archiveschema.moc"
