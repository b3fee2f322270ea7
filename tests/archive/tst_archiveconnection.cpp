// The connection says what went wrong only by kind and cause; the archive
// puts it into the operator's words.
#include "archive/archiveconnection.h"
#include "archive/callarchive.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Checks how opening and writing fail, using locations that cannot be opened and a real SQLite
// file in a temporary folder. The opening test takes one row of data at a time and tries the same
// location twice, first through the bare connection and then through the archive, so both must
// report the same kind. The write test needs a working database, since it provokes a constraint
// error inside a transaction and then counts what is left.
class TestArchiveConnection : public QObject {
    Q_OBJECT

private slots:
    void openingFailuresAreTyped_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("said");
        using Cause = ArchiveError::Cause;
        using Kind = ArchiveError::Kind;
        QTest::newRow("no folder") << "missing/a.sqlite" << false << true << int(Kind::CannotOpen)
                                   << int(Cause::MissingFolder) << "folder";
        // Differs from the unwritable row in both flags: a reader cannot create the file, so its
        // absence is already the error.
        QTest::newRow("no file to read") << "a.sqlite" << true << true << int(Kind::CannotOpen)
                                         << int(Cause::MissingFile) << "a.sqlite";
        // The refusal comes from the canWrite callback, so the row does not depend on the real
        // permissions of the temporary folder.
        QTest::newRow("unwritable") << "a.sqlite" << false << false << int(Kind::ReadOnly)
                                    << int(Cause::Unwritable) << "a.sqlite";
        // Ports end at 65535, so 99999 makes the location itself invalid.
        QTest::newRow("bad port") << "postgresql:///x?host=/tmp&port=99999" << false << true
                                  << int(Kind::CannotOpen) << int(Cause::BadLocation) << "99999";
    }
    void openingFailuresAreTyped()
    {
        QFETCH(QString, file);
        QFETCH(bool, readOnly);
        QFETCH(bool, writable);
        QFETCH(int, kind);
        QFETCH(int, cause);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A server location goes in as written; joined to the folder it would become a file path.
        const QString location = file.startsWith("postgresql:") ? file : dir.filePath(file);
        const auto canWrite = [writable](const QString &) { return writable; };

        ArchiveConnection c;
        ArchiveConnection::Options options;
        options.readOnly = readOnly;
        options.canWrite = canWrite;
        QVERIFY(!c.open(location, options));
        QCOMPARE(int(c.lastError().kind), kind);
        QCOMPARE(int(c.lastError().cause), cause);
        QVERIFY(c.lastError().message.isEmpty());
        QVERIFY(!c.isOpen());

        CallArchive::Options archiveOptions;
        archiveOptions.readOnly = readOnly;
        archiveOptions.canWrite = canWrite;
        CallArchive archive(archiveOptions);
        QVERIFY(!archive.open(location));
        QCOMPARE(int(archive.lastError().kind), kind);
        QVERIFY2(archive.lastError().message.contains(said, Qt::CaseInsensitive),
            qPrintable(archive.lastError().message));
    }

    // A refused statement ends the write it was in and is told with the
    // database's words.
    void refusedStatementEndsTheWrite()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ArchiveConnection c;
        QVERIFY(c.open(dir.filePath("a.sqlite"), {}));
        // Created before begin(), or the rollback would take the table too and the count below
        // would fail.
        QVERIFY(c.exec(SqlPart { "CREATE TABLE t (x INTEGER NOT NULL)", {} }));
        QVERIFY(c.begin());
        QVERIFY(c.exec(SqlPart { "INSERT INTO t VALUES (?)", { 1 } }));
        // An invalid QVariant is bound as NULL, which the column refuses.
        QVERIFY(!c.exec(SqlPart { "INSERT INTO t VALUES (?)", { QVariant() } }));
        QCOMPARE(c.lastError().cause, ArchiveError::Cause::Statement);
        QVERIFY(c.lastError().isError());
        QVERIFY2(c.lastError().detail.contains("NOT NULL"), qPrintable(c.lastError().detail));
        QVERIFY(!c.inWrite());
        std::optional<QSqlQuery> q = c.query({ "SELECT COUNT(*) FROM t", {} });
        QVERIFY(q && q->next());
        // Zero, not one: the valid insert of 1 was undone along with the refused one.
        QCOMPARE(q->value(0).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestArchiveConnection)
#include "tst_archiveconnection.moc"
