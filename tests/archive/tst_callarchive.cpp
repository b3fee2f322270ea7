/*
 * Exercises the call archive against SQLite files in a temporary directory: registers go in as
 * batches, and what was stored is checked through the archive's own readers, through the result
 * each import returns, and by SQL on the same connection. Qt Test calls init before each test
 * function and each data row, so tests share only the directory and a counter. Tests of reopening
 * or upgrading build an archive in an inner block, let it close there and open the same path
 * again; the upgrade tests first set the tables back by hand to an older layout. Others start one
 * step earlier, from the bytes of a dump file and its frame checks, or from a file of batches
 * still waiting for the archive.
 */
#include "archive/accesslog.h"
#include "archive/archivedialect.h"
#include "archive/archivekeys.h"
#include "archive/archiveroles.h"
#include "archive/archiveschema.h"
#include "archive/callarchive.h"
#include "archive/dumpfile.h"
#include "archive/entrynames.h"
#include "archive/pendingarchive.h"
#include "archivefixtures.h"
#include "lang/extratexts.h"
#include "lang/stringhe.h"
#include "rights/rightsfile.h"
#include "rights/rightstables.h"
#include "support/files.h"
#include "support/rightssets.h"
#include "viewer/archivedcalls.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>

using namespace ArchiveFixtures;

namespace {

// A register written as letters: each lowercase letter one call, "_" an empty
// record, "!" a call whose month is out of range (both keyed by position).
QByteArray registerOf(const QString &letters)
{
    // Equal letters give identical records wherever they stand, which is what lets a later
    // download match an earlier one: "c" is call(3, 1, 99) in any string. The user wraps after
    // eight letters, so "a" and "i" are both user 1 and differ in the third argument, 97 against
    // 105. An empty or undated record is built from its index instead, so it equals an earlier one
    // only at the same position.
    QByteArray out;
    for (int i = 0; i < letters.size(); ++i) {
        const QChar c = letters.at(i);
        if (c == QLatin1Char('_'))
            out += emptyRecord(1000 + i);
        else if (c == QLatin1Char('!'))
            out += undatedCall(2, 2000 + i);
        else
            out += call(1 + (c.unicode() - 'a') % 8, 1, c.unicode());
    }
    return out;
}

qint64 scalar(CallArchive &archive, const QString &sql)
{
    QSqlQuery q(archive.database());
    // A failed statement and a missing row both give -1. No count or version compared with the
    // result is negative, so a broken query fails its test instead of passing for an empty table.
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

} // namespace

// Each private slot is a test, run in the order declared; a slot with the suffix _data fills the
// table of rows on which the slot of the same name without it is then run, once for each row.
class TestCallArchive : public QObject {
    Q_OBJECT

private slots:
    // Only picks a name (t0.sqlite, t1.sqlite and so on); the file itself comes into being when a
    // test opens it. That leaves corruptFile free to put its own bytes there first, and the
    // pending test free to start without a main archive.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("t%1.sqlite").arg(m_n++));
    }

    // The rows pin down one rule: a download that agrees with an archived series of the same
    // device over the records both have belongs to that series, and only its surplus is added.
    // Otherwise it starts a series of its own, and all its records go in.
    void seriesRule_data()
    {
        // Steps "DEVICE:register" in order; for each the records added and
        // whether it started a new series ("3n", "0c"); then the calls of A.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("callsOfA");

        QTest::newRow("same register twice")
            << QStringList { "A:abc", "A:abc" } << QStringList { "3n", "0c" } << 3;
        QTest::newRow("grown register")
            << QStringList { "A:abc", "A:abcde" } << QStringList { "3n", "2c" } << 5;
        QTest::newRow("cleared") << QStringList { "A:abc", "A:de" } << QStringList { "3n", "2n" }
                                 << 5;
        // Length alone does not make a continuation: "d" stands where "a" stood, so all five
        // records are new and the device ends with 3 + 5 = 8 calls.
        QTest::newRow("cleared, regrown longer with others")
            << QStringList { "A:abc", "A:defgh" } << QStringList { "3n", "5n" } << 8;
        // An empty download after a full one opens a series of no records. "de" then continues
        // that empty series with 2 records, hence "2c" and not "2n", and "def" adds 1 more: 3 + 0
        // + 2 + 1 = 6.
        QTest::newRow("cleared, downloaded empty, regrown")
            << QStringList { "A:abc", "A:", "A:de", "A:def" }
            << QStringList { "3n", "0n", "2c", "1c" } << 6;
        // Every record counts as added, but only calls count in the last column. "a_!b" is 4
        // records with 3 calls, as an undated call is still a call; the second download adds one
        // empty record and one call, giving 6 records and 4 calls.
        QTest::newRow("empty and undated records")
            << QStringList { "A:a_!b", "A:a_!b_c" } << QStringList { "4n", "2c" } << 4;
        // Series are looked for within one device. The same three records from B are new although
        // A has them, and A's growth in between leaves B's repeat at nothing added.
        QTest::newRow("two devices, identical records")
            << QStringList { "A:abc", "B:abc", "A:abcd", "B:abc" }
            << QStringList { "3n", "3n", "1c", "0c" } << 4;
        QTest::newRow("an older, shorter dump after a longer one")
            << QStringList { "A:abcd", "A:ab" } << QStringList { "4n", "0c" } << 4;
        // The match is not limited to the latest series. After the clear, "ab" is still recognised
        // as the start of the first series, and "abcf" extends that one by a single record: 4
        // calls there plus 2 in the second make 6.
        QTest::newRow("an old dump from before a clear")
            << QStringList { "A:abc", "A:de", "A:ab", "A:abcf" }
            << QStringList { "3n", "2n", "0c", "1c" } << 6;
        // "b" and "c" are where they were, but a different first record is enough for a new
        // series, so they are stored a second time: 3 + 4 = 7.
        QTest::newRow("first record changed")
            << QStringList { "A:abc", "A:xbcd" } << QStringList { "3n", "4n" } << 7;
    }

    void seriesRule()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        QFETCH(int, callsOfA);
        CallArchive archive;
        QVERIFY2(archive.open(m_path), qPrintable(archive.lastError().message));
        // All steps of a row go into the same open archive, since each expected result depends on
        // what the steps before it stored.
        for (int i = 0; i < steps.size(); ++i) {
            const QString device = steps[i].section(QLatin1Char(':'), 0, 0);
            // For a step such as "A:" the part after the colon is empty, which gives a batch of no
            // records and not an error.
            const QByteArray records = registerOf(steps[i].section(QLatin1Char(':'), 1));
            const RegisterArchiveResult r = archive.addRegister(batchOf(device, records));
            QVERIFY2(r.complete, qPrintable(r.summary()));
            // Joins the count and the series flag into the notation of the table: 3 records in a
            // new series read "3n", none in a continued one "0c".
            const QString got = QString::number(r.added) + (r.newSeries ? "n" : "c");
            QCOMPARE(got, expected[i]);
            // A record is 16 bytes. A received record is either found in the archive or added, so
            // the two counts must make up the number received in every step.
            QCOMPARE(r.received, qint64(records.size() / 16));
            QCOMPARE(r.alreadyArchived + r.added, r.received);
        }
        CallFilter a;
        a.device = QStringLiteral("A");
        QCOMPARE(ArchivedCalls::count(archive, a), qint64(callsOfA));
    }

    void keptAcrossReopening()
    {
        {
            // The block ends the first archive's life before the second one opens the path, so
            // what is recognised below can only come from the file.
            CallArchive archive;
            QVERIFY(archive.open(m_path));
            QVERIFY(archive.addRegister(batchOf("A", registerOf("abc"))).complete);
        }
        CallArchive again;
        QVERIFY(again.open(m_path));
        const RegisterArchiveResult r = again.addRegister(batchOf("A", registerOf("abcd")));
        QCOMPARE(r.added, qint64(1));
        QVERIFY(!r.newSeries);
        // Opening an existing archive a second time leaves it at the current schema version.
        QCOMPARE(scalar(again, "SELECT MAX(version) FROM schema_version"),
            qint64(ArchiveSchema::version()));
    }

    // A continuing download takes its year from the last archived call, not
    // from the year it is given.
    void yearsFollowTheArchive()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        // The first download ends in December 2023, so the archive has a last call from which the
        // next year can be derived.
        const QByteArray first = call(1, 11, 1, 1, 2023) + call(2, 12, 2, 1, 2023);
        QVERIFY(archive.addRegister(batchOf("A", first, 2023)).complete);
        // 29 February exists in 2024 only: the tail crosses New Year.
        const QByteArray grown = first + emptyRecord(3) + call(3, 1, 4) + call(4, 2, 5, 29);
        // The year 2030 given here must have no effect. The two known calls end in December 2023;
        // January comes after it and so means 2024. Had 2030 been used, 29 February would not
        // exist and that call would have no date.
        QVERIFY(archive.addRegister(batchOf("A", grown, 2030)).complete);
        // A new series starts from the year given.
        QVERIFY(archive.addRegister(batchOf("B", call(5, 3, 6), 2019)).complete);

        QList<ArchivedCall> calls;
        // The comma operator appends the call and then yields true, the value with which the walk
        // goes on to the next call.
        QVERIFY(archive.forEachCall([&](const ArchivedCall &c) { return calls << c, true; }));
        // Six records were sent for both devices, and the empty one is not visited, which leaves
        // five calls.
        QCOMPARE(calls.size(), 5);
        QCOMPARE(calls[0].calledAt, QDateTime(QDate(2023, 11, 1), QTime(10, 1)));
        QCOMPARE(calls[1].calledAt, QDateTime(QDate(2023, 12, 1), QTime(10, 2)));
        QCOMPARE(calls[2].calledAt, QDateTime(QDate(2024, 1, 1), QTime(10, 4)));
        QCOMPARE(calls[3].calledAt, QDateTime(QDate(2024, 2, 29), QTime(10, 5)));
        // B's call comes last although its date is the earliest, so the order of the visit is not
        // that of the dates.
        QCOMPARE(calls[4].calledAt, QDateTime(QDate(2019, 3, 1), QTime(10, 6)));
        QCOMPARE(calls[2].raw, call(3, 1, 4));
        QCOMPARE(calls[2].user, 3);
        QCOMPARE(calls[2].digits, QStringLiteral("0004"));
        QCOMPARE(calls[4].device, QStringLiteral("B"));
    }

    // A register that cycles through the months runs its years past any real
    // call: only years from 1980 to 2100 are stored, the rest keep no date.
    void yearsOutsideTheRangeAreNotStored()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        QByteArray cycling;
        // Each January after a December moves the year on by one. The first pair is December 2050
        // and January 2051, so the hundred pairs would reach January 2150.
        for (int i = 0; i < 100; ++i)
            cycling += call(1, 12, i, 2) + call(2, 1, i, 2);
        QVERIFY(archive.addRegister(batchOf("A", cycling, 2050)).complete);
        QList<ArchivedCall> calls;
        QVERIFY(archive.forEachCall([&](const ArchivedCall &c) { return calls << c, true; }));
        // Calls past the range are still kept and visited. Of the 200, 101 have a year and the
        // other 99 come back with none.
        QCOMPARE(calls.size(), 200);
        int dated = 0;
        for (const ArchivedCall &c : calls) {
            if (!c.year) {
                QVERIFY(!c.calledAt.isValid());
                continue;
            }
            ++dated;
            // The lower bound is the year the batch was given, as the count only goes forward from
            // it.
            QVERIFY2(*c.year >= 2050 && *c.year <= 2100, qPrintable(QString::number(*c.year)));
            QCOMPARE(c.calledAt.date().year(), *c.year);
        }
        QCOMPARE(dated, 1 + 2 * 50); // December 2050, then each year's January and December to 2100
        // Asks the table itself, which shows that the year is left out when the record is stored
        // and not merely hidden when it is read.
        QCOMPARE(scalar(archive, "SELECT COUNT(*) FROM records WHERE call_year > 2100"), qint64(0));
    }

    void emptyAndUndatedRecords()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        const QByteArray undated = undatedCall(4, 7);
        QByteArray badHour = call(5, 6, 8);
        badHour[4] = 0; // hour 24
        // Three records, two calls: the empty record counts in added but not in callsAdded. Both
        // damaged calls count in each, since a call with an unusable date is still a call.
        const RegisterArchiveResult r
            = archive.addRegister(batchOf("A", emptyRecord(1) + undated + badHour));
        QCOMPARE(r.added, qint64(3));
        QCOMPARE(r.callsAdded, qint64(2));
        // The empty record's bytes are kept, but it is no call.
        QCOMPARE(scalar(archive, "SELECT COUNT(*) FROM records"), qint64(3));
        QCOMPARE(archive.callCount(), qint64(2));
        QList<ArchivedCall> calls;
        archive.forEachCall([&](const ArchivedCall &c) { return calls << c, true; });
        QCOMPARE(calls.size(), 2);
        // The month alone decides the year and the full date decides calledAt. A month out of
        // range gives neither, while the call with the bad hour has a usable month and so keeps
        // its year, 2024, but gets no time.
        QVERIFY(!calls[0].year && !calls[0].calledAt.isValid());
        QCOMPARE(calls[0].raw, undated);
        QCOMPARE(calls[1].year, std::optional<int>(2024));
        QVERIFY(!calls[1].calledAt.isValid());
    }

    void filters()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        // Four calls of A, of which three are user 1's (one undated), and one call of B by user 1.
        // The counts below follow from these five.
        archive.addRegister(
            batchOf("A", call(1, 3, 1) + call(2, 4, 2) + call(1, 5, 3) + undatedCall(1, 4)));
        archive.addRegister(batchOf("B", call(1, 4, 5)));
        CallFilter f;
        // The range covers one whole day, 1 April 2024. It holds user 2's call on A and user 1's
        // on B, so 2; with the device added only the one on A is left. The undated call falls in
        // no range.
        f.from = QDateTime(QDate(2024, 4, 1), QTime(0, 0));
        f.to = CallFilter::endOfDay(QDate(2024, 4, 1));
        QCOMPARE(ArchivedCalls::count(archive, f), qint64(2));
        f.device = QStringLiteral("A");
        QCOMPARE(ArchivedCalls::count(archive, f), qint64(1));
        CallFilter u;
        u.users = { 1 };
        // With no range set the undated call counts as well: three on A and one on B.
        QCOMPARE(ArchivedCalls::count(archive, u), qint64(4));
        const auto perUser = ArchivedCalls::perUser(archive, f);
        QVERIFY(perUser);
        QCOMPARE(*perUser, (QList<QPair<int, qint64>> { { 2, 1 } }));
        // Without a filter the first entry is user 1 with 4 calls, out of 5 in all.
        QCOMPARE(ArchivedCalls::perUser(archive)->value(0), (QPair<int, qint64>(1, 4)));
        // A quote and SQL inside a device name are compared as plain text: the filter matches no
        // call, and the devices can still be listed afterwards.
        u.device = QStringLiteral("nobody'; DROP TABLE records; --");
        QCOMPARE(ArchivedCalls::count(archive, u), qint64(0));
        QCOMPARE(archive.devices(), QStringList({ "A", "B" }));
    }

    void nothingOfAFailedBatch()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        QVERIFY(archive.addRegister(batchOf("A", registerOf("ab"))).complete);
        // The limit is set relative to the file's present size, so the test does not depend on how
        // many pages an archive with two records takes.
        const qint64 pages = scalar(archive, "PRAGMA page_count");
        // A full disk: the file may not grow by more than a few pages.
        QSqlQuery q(archive.database());
        // SQLite keeps this limit per connection, so it has to be set through the archive's own
        // database to bind the import that follows.
        QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2)));
        QByteArray big;
        for (int i = 0; i < 5000; ++i)
            big += call(1 + i % 8, 1 + i % 12, i);
        // The 5000 new records are 80000 bytes before any index or row overhead, far more than two
        // further pages can take. The first two records are already archived, so the failure comes
        // while the surplus is being written.
        const RegisterArchiveResult r = archive.addRegister(batchOf("A", registerOf("ab") + big));
        QVERIFY(!r.complete);
        QCOMPARE(r.error.kind, ArchiveError::Kind::Full);
        QVERIFY(r.summary().startsWith("Nothing was archived"));
        QCOMPARE(r.added, qint64(0));
        // Records, the download's own row and the series' record count are all as before the
        // attempt. If one were left changed, a repeat would match against a series whose count no
        // longer agrees with its rows.
        QCOMPARE(scalar(archive, "SELECT COUNT(*) FROM records"), qint64(2));
        QCOMPARE(scalar(archive, "SELECT COUNT(*) FROM downloads"), qint64(1));
        QCOMPARE(scalar(archive, "SELECT record_count FROM series"), qint64(2));
        // With room again the same register goes in whole.
        QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count = 1000000")));
        // Succeeds on the same open archive, so the failed attempt left no transaction behind.
        // Only the 5000 are added, as "ab" was there already.
        QCOMPARE(archive.addRegister(batchOf("A", registerOf("ab") + big)).added, qint64(5000));
    }

    // A file that cannot be written here: a writer is told so before it
    // starts; one that may read instead reads it as it stands and writes
    // nothing, not even SQLite's log beside it.
    void unwritableArchive()
    {
        {
            CallArchive archive;
            QVERIFY(archive.open(m_path));
            QVERIFY(archive.addRegister(batchOf("A", registerOf("abc"))).complete);
        }
        // Taken once the first archive is closed, so whatever closing writes into the file is
        // already part of the comparison.
        const QByteArray before = readBytes(m_path);
        CallArchive::Options readOnlyDisk;
        // Stands in for the check whether the path can be written. The file itself stays writable,
        // so the result is the same for every user, the superuser included.
        readOnlyDisk.canWrite = [](const QString &) { return false; };
        CallArchive writer(readOnlyDisk);
        QVERIFY(!writer.open(m_path));
        QCOMPARE(writer.lastError().kind, ArchiveError::Kind::ReadOnly);

        readOnlyDisk.readOnlyIfUnwritable = true;
        CallArchive reader(readOnlyDisk);
        QVERIFY2(reader.open(m_path), qPrintable(reader.lastError().message));
        QVERIFY(reader.isReadOnly());
        QCOMPARE(reader.callCount(), qint64(3));
        // One record would be new here, so the import has something to write and must report that
        // it did not.
        QVERIFY(!reader.addRegister(batchOf("A", registerOf("abcd"))).complete);
        // Closed before the bytes are compared, so a write made on closing would show as well.
        reader.close();
        QCOMPARE(readBytes(m_path), before);
        QVERIFY(!QFileInfo::exists(m_path + "-wal"));
        QVERIFY(!QFileInfo::exists(m_path + "-shm"));
    }

    void lockedArchive()
    {
        CallArchive::Options quick;
        // Keeps the test short: the import gives up after about 50 ms instead of the usual wait.
        quick.waitMs = 50;
        CallArchive holder;
        QVERIFY(holder.open(m_path));
        QSqlQuery q(holder.database());
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything. Other
        // connections can still read, which is why the second archive opens below and only its
        // import runs into the lock.
        QVERIFY(q.exec("BEGIN IMMEDIATE"));
        CallArchive archive(quick);
        QVERIFY(archive.open(m_path));
        const RegisterArchiveResult r = archive.addRegister(batchOf("A", registerOf("a")));
        QVERIFY(!r.complete);
        QCOMPARE(r.error.kind, ArchiveError::Kind::Locked);
        QVERIFY2(
            r.error.message.contains(QFileInfo(m_path).fileName()), qPrintable(r.error.message));
        QVERIFY(q.exec("ROLLBACK"));
        // The same archive object goes on working once the lock is gone; it need not be opened
        // again.
        QVERIFY(archive.addRegister(batchOf("A", registerOf("a"))).complete);
    }

    void corruptFile()
    {
        // No byte of this resembles the header of an SQLite file, so opening must end in Corrupt
        // and must not set up a new archive over it.
        QByteArray garbage(64 * 1024, '\x5A');
        QVERIFY(writeBytes(m_path, garbage));
        CallArchive archive;
        QVERIFY(!archive.open(m_path));
        QCOMPARE(archive.lastError().kind, ArchiveError::Kind::Corrupt);
        QVERIFY2(archive.lastError().message.contains(QDir::toNativeSeparators(m_path)),
            qPrintable(archive.lastError().message));
        QCOMPARE(readBytes(m_path), garbage); // left for inspection as it was
    }

    void readOnlyArchive()
    {
        {
            CallArchive archive;
            QVERIFY(archive.open(m_path));
            QVERIFY(archive.addRegister(batchOf("A", registerOf("ab"))).complete);
        }
        // Opened for reading (an export): it reads, and refuses to write.
        CallArchive::Options readOnly;
        // Here the caller asks for reading only, although the file could be written; further down
        // it is the other way round, a writer meeting a file it may not write. Both end in the
        // same ReadOnly kind.
        readOnly.readOnly = true;
        CallArchive reader(readOnly);
        QVERIFY2(reader.open(m_path), qPrintable(reader.lastError().message));
        QCOMPARE(reader.callCount(), qint64(2));
        const RegisterArchiveResult r = reader.addRegister(batchOf("A", registerOf("abc")));
        QVERIFY(!r.complete);
        QCOMPARE(r.error.kind, ArchiveError::Kind::ReadOnly);

        // A file the user may not write. Permissions do not bind the superuser:
        // there the file is made immutable, where the file system allows it.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup);
        const bool root = ::geteuid() == 0;
        if (root && QProcess::execute("chattr", { "+i", m_path }) != 0)
            QSKIP("no way to make the file read-only for the superuser");
        // Created only once the flag is set, and run on every way out, including a failed check
        // that returns early. An immutable file cannot be deleted, so without this the temporary
        // directory would stay behind.
        const auto undo = qScopeGuard([&] {
            if (root)
                QProcess::execute("chattr", { "-i", m_path });
        });
        CallArchive writer;
        QVERIFY(!writer.open(m_path));
        QCOMPARE(writer.lastError().kind, ArchiveError::Kind::ReadOnly);
        QVERIFY(writer.lastError().message.contains(QDir::toNativeSeparators(m_path)));
    }

    void missingFolder()
    {
        CallArchive archive;
        // SQLite creates a missing file but no missing folder, so this has to come back as an
        // error of opening.
        QVERIFY(!archive.open(m_dir.filePath("no/such/folder/a.sqlite")));
        QCOMPARE(archive.lastError().kind, ArchiveError::Kind::CannotOpen);
    }

    void newerSchemaRefused()
    {
        {
            CallArchive archive;
            QVERIFY(archive.open(m_path));
            // Declared after the archive, the query is destroyed before it and so does not outlive
            // the connection it uses.
            QSqlQuery q(archive.database());
            QVERIFY(q.exec("UPDATE schema_version SET version = 99"));
        }
        CallArchive archive;
        QVERIFY(!archive.open(m_path));
        QCOMPARE(archive.lastError().kind, ArchiveError::Kind::TooNew);
    }

    // What the list of devices reads: the last download (not an import), the
    // last upload, the clock setting and the calls of 30 days; an archive of
    // before the clock was noted takes it from the access log's lines, of its
    // own device only ("A" is not "AB").
    void deviceActivity()
    {
        {
            CallArchive archive;
            QVERIFY(archive.open(m_path));
            QVERIFY(archive.addRegister(batchOf("A", registerOf("abc"))).complete);
            QVERIFY(archive.addRegister(batchOf("AB", registerOf("x"))).complete);
            QVERIFY(archive.storeRightsSet("A", QStringLiteral("names\r\n"),
                QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC)));
            // A device the archive does not have is a proper answer with known set to false, not
            // an empty result, so a caller has to look at both.
            const auto none = archive.deviceActivity("Nowhere", QDate(2024, 5, 2));
            QVERIFY(none && !none->known);
            const auto a = archive.deviceActivity("A", QDate(2024, 5, 2));
            QVERIFY(a && a->known);
            QVERIFY(a->lastDownload.isValid());
            QCOMPARE(a->lastDownloadRecords, qint64(3));
            QCOMPARE(a->lastUpload, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));
            // Neither a download nor an upload counts as setting the clock; the time appears only
            // after noteClockSet.
            QVERIFY(!a->lastClock.isValid());
            const QDateTime at(QDate(2024, 5, 2), QTime(9, 30), Qt::UTC);
            QVERIFY(archive.noteClockSet("A", at));
            QCOMPARE(archive.deviceActivity("A", QDate(2024, 5, 2))->lastClock, at);

            // As an archive of version 10 keeps it: only the access log knows.
            QSqlQuery q(archive.database());
            q.prepare("INSERT INTO access_log(logged_at, os_user, host, program, action, details) "
                      "VALUES (?, 'anna', 'pc', 'vocardctl', 'clock-set', ?)");
            q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
            // The line names AB only. A search for the device that matched the beginning of the
            // name would take it for A as well.
            q.addBindValue(QStringLiteral("device \"AB\" set to 2024-05-03 10:00"));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            // Dropping the column also discards the time noted for A above. After the upgrade A
            // therefore has no clock time, and AB has the one from its line.
            QVERIFY(q.exec("ALTER TABLE devices DROP COLUMN clock_set_at"));
            QVERIFY(q.exec("UPDATE schema_version SET version = 10"));
        }
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        QVERIFY(!archive.deviceActivity("A", QDate(2024, 5, 2))->lastClock.isValid());
        const auto ab = archive.deviceActivity("AB", QDate(2024, 5, 2));
        QVERIFY(ab->lastClock.isValid());
        // The time comes from when the line was logged, just now, and not from the 2024-05-03 in
        // its text. The five minutes leave room for a slow run.
        QVERIFY(qAbs(ab->lastClock.secsTo(QDateTime::currentDateTimeUtc())) < 300);
    }

    // A file of the first schema version: read as it is by an export, brought
    // up to date by the first program that writes.
    void olderSchemaReadThenUpgraded()
    {
        {
            CallArchive archive;
            QVERIFY(archive.open(m_path));
            QVERIFY(archive.addRegister(batchOf("A", registerOf("abc"))).complete);
            QSqlQuery q(archive.database());
            // The index goes before the columns, as SQLite refuses to drop a column that an index
            // uses. That it is missing now is also what gives the last check of this test its
            // meaning.
            QVERIFY(q.exec("DROP INDEX records_view_device"));
            QVERIFY(q.exec("ALTER TABLE records DROP COLUMN category"));
            QVERIFY(q.exec("ALTER TABLE records DROP COLUMN hidden"));
            for (const char *column : { "calls_added", "frames_refused", "first_record_id",
                     "last_record_id", "alerts_due" })
                QVERIFY(q.exec(QStringLiteral("ALTER TABLE downloads DROP COLUMN ") + column));
            QVERIFY(q.exec("DROP TABLE alerts"));
            QVERIFY(q.exec("DROP TABLE alert_rule_texts"));
            QVERIFY(q.exec("ALTER TABLE access_log DROP COLUMN db_user"));
            QVERIFY(q.exec("ALTER TABLE access_log DROP COLUMN line_hash"));
            QVERIFY(q.exec("ALTER TABLE devices DROP COLUMN clock_set_at"));
            QVERIFY(q.exec("UPDATE schema_version SET version = 1"));
        }
        {
            CallArchive::Options reading;
            reading.readOnly = true;
            CallArchive reader(reading);
            QVERIFY2(reader.open(m_path), qPrintable(reader.lastError().message));
            QCOMPARE(reader.callCount(), qint64(3));
            // The version is still 1 after a complete read, so opening for reading upgraded
            // nothing.
            QCOMPARE(scalar(reader, "SELECT MAX(version) FROM schema_version"), qint64(1));
        }
        CallArchive writer;
        QVERIFY(writer.open(m_path));
        QCOMPARE(scalar(writer, "SELECT MAX(version) FROM schema_version"),
            qint64(ArchiveSchema::version()));
        // The version number alone would not show that the steps were carried out; the index that
        // was dropped above must exist again.
        QCOMPARE(
            scalar(writer, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'records_view_device'"),
            qint64(1));
    }

    // Each category keeps its colour for good: an edit gives a new category
    // a colour none had and changes no other's; an archive of before gets the
    // colours its categories were drawn in (alphabetical order), in place.
    void categoryColoursKeptForGood()
    {
        const QList<quint32> &palette = CallCategories::palette();
        const auto colourOf = [](CallArchive &a, const QString &name) {
            const CallCategories c = a.categories(ExtraTexts(), QString());
            // Colours are asked for by a category's place in the list of names, so the name is
            // first turned into its place. The categories are fetched anew each time, so the
            // colour reflects what the archive holds at that moment.
            return c.colour(int(c.storedNames().indexOf(name)));
        };
        {
            CallArchive archive;
            QVERIFY(archive.open(m_path));
            // With no colours given yet they are handed out in alphabetical order, not in the
            // order of the rules: Geographic gets the first although Mobile is listed before it.
            QVERIFY(archive.setCategoryRules({ { "3", "Mobile" }, { "0", "Geographic" } }));
            QCOMPARE(colourOf(archive, "Geographic"), palette.at(0));
            QCOMPARE(colourOf(archive, "Mobile"), palette.at(1));
            // A category before the others in the alphabet takes their place
            // in the order, not their colours.
            QVERIFY(archive.setCategoryRules(
                { { "3", "Mobile" }, { "0", "Geographic" }, { "00", "Abroad" } }));
            QCOMPARE(colourOf(archive, "Abroad"), palette.at(2));
            QCOMPARE(colourOf(archive, "Geographic"), palette.at(0));
            QCOMPARE(colourOf(archive, "Mobile"), palette.at(1));
            // One gone keeps its colour taken; "other" is grey.
            QVERIFY(archive.setCategoryRules(
                { { "0", "Geographic" }, { "00", "Abroad" }, { "8", "Zed" } }));
            // Mobile's colour, the second, is free to the eye but stays taken, so Zed gets the
            // fourth and not the second.
            QCOMPARE(colourOf(archive, "Zed"), palette.at(3));
            const CallCategories now = archive.categories(ExtraTexts(), QString());
            QCOMPARE(now.colour(now.otherIndex()), CallCategories::otherColour);
            // As an archive of before this version left it.
            QSqlQuery q(archive.database());
            QVERIFY(q.exec("DROP TABLE category_colours"));
            QVERIFY(q.exec("ALTER TABLE devices DROP COLUMN clock_set_at"));
            QVERIFY(q.exec("UPDATE schema_version SET version = 11"));
        }
        {
            CallArchive::Options reading;
            reading.readOnly = true;
            CallArchive reader(reading);
            QVERIFY(reader.open(m_path));
            // Without the table the colours are worked out from the alphabet alone: Abroad,
            // Geographic, Zed give places 0, 1 and 2. The reader can do this without storing
            // anything, and the writer below must store the same ones, or the colours would change
            // with the upgrade.
            QCOMPARE(colourOf(reader, "Abroad"), palette.at(0));
        }
        CallArchive writer;
        QVERIFY(writer.open(m_path));
        QCOMPARE(scalar(writer, "SELECT MAX(version) FROM schema_version"),
            qint64(ArchiveSchema::version()));
        QCOMPARE(colourOf(writer, "Abroad"), palette.at(0));
        QCOMPARE(colourOf(writer, "Geographic"), palette.at(1));
        QCOMPARE(colourOf(writer, "Zed"), palette.at(2));
    }

    // The categories live in the archive: a PC's file goes in once, into an
    // archive never given any, and then every PC reads the archive's.
    void categoriesKeptInTheArchive()
    {
        const ExtraTexts texts;
        const QString other = texts.text(ArchiveKey::NomeCatAltro);
        const auto writeFile = [this](const QString &name, const QByteArray &text) {
            const QString path = m_dir.filePath(name);
            QFile f(path);
            // Any failure gives a null path in place of a half-written file's.
            if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
                return QString();
            return path;
        };
        // The mark and the text are two literals because a hex escape takes in every hex digit
        // after it: written as one, "\xBF39" would be read as a single number.
        const QString first = writeFile("first.txt",
            "\xEF\xBB\xBF"
            "39\tItaly\r\n00\tAbroad\r\n");
        const QString second = writeFile("second.txt", "3\tMobile\r\n");
        const QList<CategoryRule> firstRules { { "39", "Italy" }, { "00", "Abroad" } };

        // Read only, never given any: the file is used, nothing is kept.
        {
            CallArchive archive;
            QVERIFY(archive.open(m_path));
        }
        CallArchive::Options reading;
        reading.readOnly = true;
        CallArchive reader(reading);
        QVERIFY(reader.open(m_path));
        QCOMPARE(reader.categories(texts, first).rules().size(), 2);
        // "kept" tells an archive that was never given categories from one whose list is empty.
        // Only the first kind takes in a file, so reading must not set it.
        QVERIFY(!reader.categoryTable()->kept);
        reader.close();

        CallArchive pc1;
        QVERIFY(pc1.open(m_path));
        // The names come back sorted, with the one for other numbers at the end, while the rules
        // below keep the order of the file.
        QCOMPARE(pc1.categories(texts, first).names(), QStringList({ "Abroad", "Italy", other }));
        QCOMPARE(pc1.categoryTable()->rules, firstRules);
        CallArchive pc2;
        QVERIFY(pc2.open(m_path));
        // The second file is not looked at, as the first PC has already filled the archive.
        // Otherwise the categories would depend on which PC started last.
        QCOMPARE(pc2.categories(texts, second).names(), QStringList({ "Abroad", "Italy", other }));

        // An operator who keeps no categories gets none back from a file.
        QVERIFY2(pc2.setCategoryRules({}), qPrintable(pc2.lastError().message));
        QCOMPARE(pc1.categories(texts, second).names(), QStringList({ other }));

        // Export and import, the first line for a prefix counting.
        QVERIFY(pc1.importCategories(writeFile("dup.txt", "5\tA\n5\tB\n4\tC\n")));
        // The file has three lines but two prefixes: 5 goes to A, the later B for 5 is dropped,
        // and 4 goes to C.
        QCOMPARE(pc2.categoryTable()->rules, QList<CategoryRule>({ { "5", "A" }, { "4", "C" } }));
        const QString exported = m_dir.filePath("export.txt");
        QVERIFY(pc2.exportCategories(exported));
        QCOMPARE(CallCategories::readFile(exported), pc2.categoryTable()->rules);
        QVERIFY(!pc1.importCategories(m_dir.filePath("missing.txt")));
        // An import that cannot read its file leaves the rules as they were; it does not empty
        // them first.
        QCOMPARE(pc2.categoryTable()->rules.size(), 2);

        // No file at all: the defaults go in.
        CallArchive fresh;
        QVERIFY(fresh.open(m_dir.filePath("fresh.sqlite")));
        QCOMPARE(fresh.categories(texts, m_dir.filePath("missing.txt")).rules().size(),
            CallCategories::defaultRules(texts).size());
        QVERIFY(fresh.categoryTable()->kept);
    }

    void rightsSets()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        const QString older = RightsSets::older();
        const QString newer = RightsSets::newer();
        const QDateTime t1(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
        // No register of this device was ever archived, so storing a set is enough to make the
        // device known.
        QVERIFY(archive.storeRightsSet("A", older, t1));
        QVERIFY(archive.storeRightsSet("A", newer, t1.addSecs(60)));
        QVERIFY(archive.storeRightsSet("B", older, t1));
        const auto last = archive.lastRightsSet("A");
        QVERIFY(last);
        QCOMPARE(last->content, newer);
        QCOMPARE(last->storedAt, t1.addSecs(60));
        QVERIFY(!archive.lastRightsSet("C"));
        // The names were taken from the newest set as it was stored. Setting them by hand
        // afterwards replaces the list as a whole: three names become two.
        QCOMPARE(archive.entryNames("A"), QStringList({ "Tutti", "Bianchi", "Liberi" }));
        QVERIFY2(archive.setEntryNames("A", { "X", "Y" }), qPrintable(archive.lastError().message));
        QCOMPARE(archive.entryNames("A"), QStringList({ "X", "Y" }));

        // A set as the rights file writer gives it.
        RightsTables tables;
        tables.ImpostaNumUtenti(8, Stringhe());
        QVERIFY(archive.storeRightsSet("D", tables));
        QCOMPARE(
            archive.lastRightsSet("D")->content, RightsFile::linee(tables).join("\r\n") + "\r\n");
        // Eight users give nine names, as entry 0 has one of its own besides the users' entries.
        QCOMPARE(archive.entryNames("D").size(), 9);
    }

    // A changed name holds from the day of the set that brings it, the first
    // name of an entry from the beginning; a second change the same day
    // corrects the first. An archive of before holds its names from the
    // beginning, read as it is and once upgraded.
    void namesHoldFromTheirDay()
    {
        using N = EntryName;
        {
            CallArchive archive;
            QVERIFY(archive.open(m_path));
            QVERIFY(archive.storeRightsSet("A", QStringLiteral("Tutti\r\nAnna Rossi\r\n"),
                QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC)));
            QVERIFY(archive.storeRightsSet("A", QStringLiteral("Tutti\r\nLuca Bianchi\r\n"),
                QDateTime(QDate(2025, 9, 15), QTime(12, 0), Qt::UTC)));
            // The names are those already in force, so this adds no row of its own for 16
            // September.
            QVERIFY(archive.setEntryNames("A", { "Tutti", "Luca Bianchi" }, QDate(2025, 9, 16)));
            QVERIFY(archive.setEntryNames("A", { "Tutti", "Luca Bianchini" }, QDate(2025, 9, 15)));
            QVERIFY(archive.setEntryNames(
                "A", { "Tutti", "Luca Bianchini", "Mario" }, QDate(2025, 10, 1)));
            // Each row is device, entry, first day as a yyyymmdd number, and name, with 0 for the
            // beginning. Entry 1 has two rows, as its change of 15 September was corrected the
            // same day in place; Mario is the first name of entry 2 and so holds from 0, not from
            // 1 October.
            const QList<N> history { { "A", 0, 0, "Tutti" }, { "A", 1, 0, "Anna Rossi" },
                { "A", 1, 20250915, "Luca Bianchini" }, { "A", 2, 0, "Mario" } };
            QCOMPARE(*archive.entryNameHistory("A"), history);
            QCOMPARE(archive.entryNames("A"), QStringList({ "Tutti", "Luca Bianchini", "Mario" }));

            // A name of a device the archive lacks changes nothing.
            QVERIFY(!archive.setEntryNameHistory({ { "A", 1, 0, "X" }, { "Nowhere", 1, 0, "Y" } }));
            QCOMPARE(archive.lastError().kind, ArchiveError::Kind::Refused);
            QCOMPARE(*archive.entryNameHistory(), history);

            // As an archive of before this version left it.
            QSqlQuery q(archive.database());
            QVERIFY(q.exec("DROP TABLE entry_names"));
            // The table of that version has one name for an entry and no day, which is why what is
            // read from it below holds from 0.
            QVERIFY(q.exec("CREATE TABLE entry_names (device_id INTEGER NOT NULL, entry_no "
                           "INTEGER NOT NULL, name VARCHAR(1000) NOT NULL, PRIMARY KEY "
                           "(device_id, entry_no))"));
            QVERIFY(q.exec("INSERT INTO entry_names SELECT id, 1, 'Anna Rossi' FROM devices "
                           "WHERE name = 'A'"));
            QVERIFY(q.exec("UPDATE schema_version SET version = 13"));
        }
        const QList<N> before { { "A", 1, 0, "Anna Rossi" } };
        {
            CallArchive::Options reading;
            reading.readOnly = true;
            CallArchive reader(reading);
            QVERIFY(reader.open(m_path));
            QCOMPARE(*reader.entryNameHistory(), before);
        }
        CallArchive writer;
        QVERIFY(writer.open(m_path));
        QCOMPARE(*writer.entryNameHistory(), before);
        QVERIFY(writer.setEntryNames("A", { "", "Luca Bianchi" }, QDate(2025, 9, 15)));
        // The upgraded name is kept as the past, and the new one is added from its own day, so
        // calls before 15 September 2025 still belong to Anna Rossi.
        QCOMPARE(writer.entryNameHistory()->constLast(), N({ "A", 1, 20250915, "Luca Bianchi" }));
    }

    // The names file: quoted fields (a comma, a quote, a line end inside),
    // a byte-order mark, CR LF or LF, empty lines; a wrong record is named by
    // the line it starts on.
    void namesFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("badLine"); // 0: read
        QTest::addColumn<QString>("lastName");
        const QByteArray head = "device,user,from,name\r\n";
        // Inside quotes a doubled quote stands for one, and the comma does not end the field.
        QTest::newRow("quoted") << head + "A,1,,\"Rossi, \"\"Anna\"\"\"\r\n"
                                << 0 << "Rossi, \"Anna\"";
        QTest::newRow("mark, LF, blank lines")
            << QByteArray("\xEF\xBB\xBF") + "Device,User,From,Name\n\nA,2,2025-09-15,B\n\n"
            << 0 << "B";
        // The apostrophe in front of the equals sign is taken off on reading, so the name itself
        // starts with the sign.
        QTest::newRow("formula kept as text") << head + "A,1,,'=1+1\r\n" << 0 << "=1+1";
        QTest::newRow("after a line end in quotes") << head + "A,\"1\n\",,B\r\nA,x,,C\r\n"
                                                    << 4 << "";
        QTest::newRow("quote left open") << head + "A,1,,\"open\r\n" << 2 << "";
        QTest::newRow("three fields") << head + "A,1,\r\n" << 2 << "";
        QTest::newRow("no header") << QByteArray("A,1,,B\r\n") << 1 << "";
        QTest::newRow("not UTF-8") << head + "A,1,,\xE8\r\n" << 1 << "";
        QTest::newRow("no device") << head + " ,1,,B\r\n" << 2 << "";
    }
    void namesFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, badLine);
        QFETCH(QString, lastName);
        EntryNames::ReadError error;
        const std::optional<QList<EntryName>> names = EntryNames::read(bytes, ExtraTexts(), &error);
        if (badLine > 0) {
            QVERIFY(!names);
            QCOMPARE(error.line, badLine);
            return;
        }
        QVERIFY2(names, qPrintable(error.why));
        QCOMPARE(names->constLast().name, lastName);
        // Writing the names and reading them again must give the same list, so quoting and the
        // apostrophe have to be applied on writing wherever reading takes them off.
        QCOMPARE(*EntryNames::read(EntryNames::write(*names), ExtraTexts(), &error), *names);
    }

    // The window's log and messages say what was archived in its language.
    void summariesInTheLanguageOfTheTexts()
    {
        ExtraTexts texts;
        texts.load({ "MessArchiviato=Archiviati: %1 ricevuti, %2 presenti, %3 nuove",
            "MessArchNuovaSerie=nuova serie", "MessPendInviati=%1 inviati.",
            "MessPendTenuti=Non sul server (%1), tenuti in %2.",
            "MessPendDaParte=%1 da parte (%2)." });
        RegisterArchiveResult r;
        r.complete = true;
        r.received = 5;
        r.alreadyArchived = 2;
        r.callsAdded = 3;
        r.newSeries = r.deviceKnown = true;
        // The three numbers are the records received, those already present and the calls added;
        // the new series is appended in brackets.
        QCOMPARE(r.summary(texts),
            QStringLiteral("Archiviati: 5 ricevuti, 2 presenti, 3 nuove (nuova serie)."));
        QVERIFY(r.summary().startsWith("Archived: 5 records received"));
        PendingArchiveResult sent;
        sent.complete = true;
        sent.pendingRecordsSent = 4;
        sent.pendingBatchesSent = 2;
        sent.archived = r;
        QVERIFY2(sent.summary().startsWith(QStringLiteral(
                     "2 batches of records kept back earlier were sent to the archive (4 new "
                     "records).")),
            qPrintable(sent.summary()));
        PendingArchiveResult p;
        p.complete = p.keptPending = true;
        p.pendingRecordsSent = 4;
        p.serverError.message = "down";
        p.pendingFile = "P.pending";
        p.archived = r;
        // With the batch kept back, the result of the archive part is left out even though it is
        // filled in here: nothing may claim that the records were archived when they are waiting
        // in the file.
        QCOMPARE(p.summary(texts),
            QStringLiteral("4 inviati. Non sul server (down), tenuti in P.pending."));
        p.setAside = 2;
        p.setAsideReason = "troppo lungo";
        QCOMPARE(p.summary(texts),
            QStringLiteral("4 inviati. Non sul server (down), tenuti in P.pending. 2 da parte "
                           "(troppo lungo)."));
    }

    // The counts per day go in with the calls: an import whose counts the
    // database refuses (a full disk, say) adds no call either.
    void countsRefusedAddNothing()
    {
        QTemporaryDir dir;
        CallArchive archive;
        QVERIFY(archive.open(dir.filePath("counts.sqlite")));
        QVERIFY(archive.addRegister(batchOf("D", call(1, 2, 1))).complete);
        {
            QSqlQuery q(archive.database());
            // Only the insert of a day's count is refused; the calls themselves could go in. That
            // makes the test fail if counts and calls were not written in one transaction.
            QVERIFY(q.exec("CREATE TRIGGER no_counts BEFORE INSERT ON call_days "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        }
        const RegisterArchiveResult r
            = archive.addRegister(batchOf("D", call(1, 2, 1) + call(2, 3, 2, 5)));
        // The one new call falls on 5 March, a day without a count so far, so a row has to be
        // inserted and the trigger fires. The call stored on 1 February remains the only one.
        QVERIFY(!r.complete);
        QVERIFY(r.error.message.contains("disk full"));
        QCOMPARE(archive.callCount(), qint64(1));
    }

    void rowsInsertedInBatches()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        // The steps are in a function that takes any open archive; the test only supplies it with
        // a new SQLite file. The two tests after this one work the same way.
        checkRowInserter(archive);
    }

    // The same limits as the server keeps, checked before anything is written.
    void limitsAsOnTheServer()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        checkLimits(archive);
    }

    void mistakenBatchTakenOut()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        checkBatchRemoval(archive);
    }

    // A reader has no log to write to: what needs its line is refused there.
    void accessLog()
    {
        {
            CallArchive archive;
            QVERIFY(archive.open(m_path));
            checkAccessLog(archive);
        }
        CallArchive::Options reading;
        reading.readOnly = true;
        CallArchive reader(reading);
        QVERIFY(reader.open(m_path));
        QVERIFY(!AccessLog::append(reader, AccessEntry::Action::PdfReport,
            AccessDetails(AccessDetails::Kind::ReportWritten)));
        // Reading the log and seeing full numbers remain allowed to a reader; what is missing are
        // the rights that need a write.
        QCOMPARE(reader.lastError().kind, ArchiveError::Kind::ReadOnly);
        QVERIFY(AccessLog::read(reader));
        const ArchiveRoles::Rights rights = ArchiveRoles::rightsOf(reader);
        QVERIFY(rights.fullNumbers && !rights.writeLog && !rights.changeCategories);
    }

    // What the server says of a refused value is a refusal for good; a lock
    // or a server away is not.
    void refusalsToldFromPassingFailures_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        const auto row = [](const char *name, bool pg, const char *code, ArchiveError::Kind kind) {
            // The kind travels through the table as an int and is compared as one, so the enum
            // itself need not be a type Qt Test can store.
            QTest::newRow(name) << pg << QString::fromLatin1(code) << int(kind);
        };
        using K = ArchiveError::Kind;
        row("pg value too long", true, "22001", K::Refused);
        row("pg unique", true, "23505", K::Refused);
        row("pg check", true, "23514", K::Refused);
        row("pg lock timeout", true, "55P03", K::Locked);
        row("pg server away", true, "08006", K::CannotOpen);
        row("pg disk full", true, "53100", K::Full);
        // An extended SQLite code has the basic one in its low byte: 2067 is 8 * 256 + 19, and 19
        // is the constraint error. Comparing the whole number with 19 would miss it.
        row("sqlite constraint", false, "2067", K::Refused);
        row("sqlite too big", false, "18", K::Refused);
        row("sqlite busy", false, "5", K::Locked);
    }
    void refusalsToldFromPassingFailures()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, code);
        QFETCH(int, kind);
        const ArchiveDialect &d = postgres ? ArchiveDialect::postgres() : ArchiveDialect::sqlite();
        QCOMPARE(int(d.classify(QSqlError("driver", "database", QSqlError::StatementError, code))),
            kind);
    }

    // Only what can be a register dump is imported: a file whose frames mostly
    // fail the check byte is refused whole, and frames that pass it by chance
    // but that no device writes are refused one by one.
    void whatCanBeADump_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("dump");
        QTest::addColumn<qint64>("records");
        QTest::addColumn<qint64>("refused");

        QByteArray eleven;
        // A frame is 17 bytes, one more than the record it carries, so 17 * f is where frame f
        // starts in all the variants below.
        for (int i = 0; i < 11; ++i)
            eleven += frame(call(1 + i % 8, 1, i));
        QByteArray oneBad = eleven;
        // One flipped bit is enough to make the check of frame 6 fail; the other ten frames stay
        // as they were.
        oneBad[17 * 6 + 3] = char(oneBad[17 * 6 + 3] ^ 0x40);
        QByteArray twoBad = oneBad;
        twoBad[17 * 8 + 3] = char(twoBad[17 * 8 + 3] ^ 0x40);
        QByteArray startBad = eleven;
        for (int f = 0; f < 3; ++f)
            startBad[17 * f + 2] = char(startBad[17 * f + 2] ^ 0x01);
        QByteArray strangeUser = eleven;
        // The replacement has the length of a frame, so the frames after it stay aligned. Its
        // check byte fits; only the user number gives it away.
        strangeUser.replace(17 * 4, 17, frame(call(200, 1, 4))); // passes the check byte
        QByteArray user32 = eleven;
        user32.replace(17 * 4, 17, frame(call(32, 1, 4)));
        QByteArray withEmpty = eleven;
        withEmpty.replace(17 * 4, 17, frame(emptyRecord(4)));
        // A generator with a fixed start gives the same bytes on every run, so a failure can be
        // repeated. Library random numbers would now and then produce another mix of passing
        // frames.
        QByteArray random(17 * 600, '\0');
        quint32 x = 2463534242u;
        for (char &c : random) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        const QByteArray text = QByteArray("# Vocard\n\nThe configuration application for the "
                                           "Vocard telephone line controller.\n")
                                    .repeated(20);

        QTest::newRow("eleven calls") << eleven << true << qint64(11) << qint64(0);
        // A frame that cannot be read keeps its place as a gap record.
        QTest::newRow("one in eleven fails") << oneBad << true << qint64(11) << qint64(0);
        // One failure in eleven is accepted and two are not. The records are counted all the same,
        // as reading goes through to the end before the verdict.
        QTest::newRow("two in eleven fail") << twoBad << false << qint64(11) << qint64(0);
        QTest::newRow("first three fail") << startBad << false << qint64(11) << qint64(0);
        // A refused frame still counts among the eleven records: it keeps its place, so the
        // records after it do not move up and the register can still be matched.
        QTest::newRow("user 200") << strangeUser << true << qint64(11) << qint64(1);
        QTest::newRow("user 32") << user32 << true << qint64(11) << qint64(0);
        QTest::newRow("empty record") << withEmpty << true << qint64(11) << qint64(0);
        QTest::newRow("zeros") << QByteArray(17 * 1000, '\0') << false << qint64(1000)
                               << qint64(1000);
        // Here -1 means that the number is not checked.
        QTest::newRow("random bytes") << random << false << qint64(-1) << qint64(-1);
        QTest::newRow("text") << text << false << qint64(-1) << qint64(-1);
        QTest::newRow("empty file") << QByteArray() << false << qint64(0) << qint64(0);
        QTest::newRow("five bytes")
            << QByteArray("\x01\x02\x03\x04\x05") << false << qint64(0) << qint64(0);
    }
    void whatCanBeADump()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, dump);
        QFETCH(qint64, records);
        QFETCH(qint64, refused);
        const QString path = m_dir.filePath(QStringLiteral("what.bin"));
        QVERIFY(writeBytes(path, bytes));
        const auto read = DumpFile::read(path);
        QVERIFY(read);
        QCOMPARE(read->notADump.isEmpty(), dump);
        if (!dump)
            QVERIFY2(read->notADump.contains(QDir::toNativeSeparators(path)),
                qPrintable(read->notADump));
        if (records >= 0)
            QCOMPARE(read->batch.recordCount(), records);
        if (refused >= 0)
            QCOMPARE(read->batch.framesRefused, refused);
        for (qint64 i = 0; i < read->batch.recordCount(); ++i) {
            // The cast to quint8 matters where char is signed: 200 would become -56, pass as below
            // the highest user, and the check would miss just the record it is meant to find.
            const int user = quint8(read->batch.record(i).at(0));
            QVERIFY(user <= DumpFile::MaxUser || user == DumpFile::EmptyMark);
        }
    }

    // An import that finds another program writing waits its turn, saying so,
    // instead of failing after the usual wait.
    void importWaitsItsTurn()
    {
        CallArchive holder;
        QVERIFY(holder.open(m_path));
        QSqlQuery q(holder.database());
        QVERIFY(q.exec("BEGIN IMMEDIATE"));
        CallArchive::Options turns;
        turns.waitMs = 200;
        // The usual wait of 200 ms is repeated until a minute has gone by, with a line reported
        // while waiting. That leaves time to see several lines before the lock is given up.
        turns.turnWaitMs = 60000;
        QStringList said;
        turns.waiting = [&said](const QString &line) { said << line; };
        RegisterArchiveResult result;
        QThread *importer = QThread::create([&] {
            // Built inside the thread, because a Qt SQL connection may be used only by the thread
            // that created it.
            CallArchive archive(turns);
            if (archive.open(m_path))
                result = archive.addRegister(batchOf("W", registerOf("abcdef")));
        });
        importer->start();
        QTRY_VERIFY_WITH_TIMEOUT(said.size() >= 3, 20000);
        QVERIFY(q.exec("COMMIT"));
        // The result is written by the other thread, so it is read only after that thread has
        // ended; the options it refers to are changed only then as well.
        QVERIFY(importer->wait(60000));
        delete importer;
        QVERIFY2(result.complete, qPrintable(result.summary()));
        QCOMPARE(result.callsAdded, qint64(6));
        QVERIFY2(said.first().contains("\"W\""), qPrintable(said.first()));

        // A limit that runs out ends it as before.
        QVERIFY(q.exec("BEGIN IMMEDIATE"));
        // The same lock, but now nobody releases it in time: after half a second of turns the
        // import ends as Locked, as it does without turns.
        turns.turnWaitMs = 500;
        CallArchive archive(turns);
        QVERIFY(archive.open(m_path));
        const RegisterArchiveResult late = archive.addRegister(batchOf("W", registerOf("abcdefg")));
        QVERIFY(!late.complete);
        QCOMPARE(late.error.kind, ArchiveError::Kind::Locked);
        QVERIFY(q.exec("ROLLBACK"));
    }

    // A pending file kept by an earlier version (an archive of its own) is
    // turned into batches without losing one; as it never said which archive
    // they were for, they are set aside until the operator sends them on.
    void pendingFileOfTheEarlierFormat()
    {
        const QString pendingPath = m_dir.filePath(QStringLiteral("old-pending.sqlite"));
        {
            CallArchive old;
            QVERIFY(old.open(pendingPath));
            QVERIFY(old.addRegister(batchOf("A", registerOf("abc"), 2023)).complete);
            // The second download continues the first, so the old file holds one series of five
            // records for A and one of two for B. Each series becomes one batch, which makes two
            // batches from three downloads.
            QVERIFY(old.addRegister(batchOf("A", registerOf("abcde"), 2023)).complete);
            QVERIFY(old.addRegister(batchOf("B", registerOf("xy"), 2022)).complete);
        }
        PendingArchive pending(m_path, pendingPath);
        QString error;
        std::optional<QList<PendingBatch>> kept = pending.list(&error);
        QVERIFY2(kept, qPrintable(error));
        QCOMPARE(kept->size(), 2);
        QCOMPARE(kept->at(0).batch.device, QStringLiteral("A"));
        QCOMPARE(kept->at(0).records, qint64(5));
        QCOMPARE(kept->at(0).batch.year, 2023);
        QCOMPARE(kept->at(1).batch.device, QStringLiteral("B"));
        QCOMPARE(kept->at(1).records, qint64(2));
        for (const PendingBatch &b : *kept) {
            QVERIFY(b.setAside);
            QVERIFY(b.target.isEmpty());
            QVERIFY2(b.reason.contains("earlier version"), qPrintable(b.reason));
        }
        // Opened again: nothing changes.
        QCOMPARE(PendingArchive(m_path, pendingPath).list()->size(), 2);

        // Sending by id is the operator's decision that this batch belongs to the archive at
        // m_path, which does not exist until now.
        const PendingArchiveResult sent = pending.retry(kept->at(0).id);
        QVERIFY2(sent.complete && !sent.keptPending, qPrintable(sent.summary()));
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        CallFilter a;
        a.device = QStringLiteral("A");
        QCOMPARE(ArchivedCalls::count(archive, a), qint64(5));
        // An id is used up once its batch was sent or dropped, so a repeated retry or drop reports
        // failure.
        QVERIFY(!pending.retry(kept->at(0).id).complete); // gone from the file
        QVERIFY(pending.drop(kept->at(1).id));
        QVERIFY(!pending.drop(kept->at(1).id));
        QVERIFY(pending.list()->isEmpty());
    }

    // A damaged copy of a register matches the whole copy over the frames it
    // could read: in either order, every call is stored once.
    void damagedDumpStoresNoSecondCopy()
    {
        QByteArray whole;
        for (int i = 0; i < 50; ++i)
            whole += frame(call(1 + i % 8, 1 + i / 20, i));
        QByteArray damaged = whole;
        // The damaged frames lie near the start, in the middle and at the very end, so the match
        // has to hold across gaps and also when the last record is one.
        for (int f : { 3, 17, 30, 49 })
            damaged[17 * f + 5] = char(damaged[17 * f + 5] ^ 0x10);
        const QString wholePath = m_dir.filePath("whole.bin");
        const QString damagedPath = m_dir.filePath("damaged.bin");
        QVERIFY(writeBytes(wholePath, whole));
        QVERIFY(writeBytes(damagedPath, damaged));
        for (const QStringList &order :
            { QStringList { wholePath, damagedPath }, QStringList { damagedPath, wholePath } }) {
            CallArchive archive;
            // Each order gets its own file, or the second would find everything stored by the
            // first.
            QVERIFY(archive.open(m_dir.filePath(QStringLiteral("d%1.sqlite").arg(++m_n))));
            qint64 calls = 0;
            for (const QString &path : order) {
                auto dump = DumpFile::read(path);
                QVERIFY(dump && dump->notADump.isEmpty());
                dump->batch.year = 2024;
                const RegisterArchiveResult r = archive.addRegister(dump->batch);
                QVERIFY2(r.complete, qPrintable(r.error.message));
                calls += r.callsAdded;
                // Whichever copy comes second must join the existing series and add no call.
                if (path == order.last()) {
                    QVERIFY(!r.newSeries);
                    QCOMPARE(r.callsAdded, qint64(0));
                }
            }
            // The first copy decides the number: 50 calls from the whole one, 50 - 4 = 46 from the
            // damaged one.
            QCOMPARE(archive.callCount(), order.first() == wholePath ? qint64(50) : qint64(46));
            QSqlQuery q(archive.database());
            QVERIFY(q.exec("SELECT COUNT(*), COUNT(DISTINCT raw) FROM records") && q.next());
            // The rows are counted as well as the calls, because a second copy could hide among
            // rows that are not calls.
            QCOMPARE(q.value(0).toLongLong(), qint64(50));
        }
    }

    void dumpWithBadFrames()
    {
        QByteArray bytes = frame(call(1, 1, 1)) + frame(call(2, 1, 2)) + frame(call(3, 1, 3));
        // Byte 17 + 5 is the sixth of the second frame; the check byte no longer fits the changed
        // content.
        bytes[17 + 5] = char(bytes[17 + 5] ^ 0x01); // the second frame's check fails
        bytes += "\x01\x02"; // cut short
        const QString path = m_dir.filePath("d.bin");
        QVERIFY(writeBytes(path, bytes));
        const auto dump = DumpFile::read(path);
        QVERIFY(dump);
        QCOMPARE(dump->frames, qint64(3));
        QCOMPARE(dump->trailingBytes, 2);
        QCOMPARE(dump->batch.framesSkipped, qint64(1));
        // The unreadable frame leaves a gap record of the same size between its neighbours, so the
        // third call stays at position 2. Had it been left out, the register would no longer line
        // up with an earlier or later copy. The two bytes at the end are less than a frame and are
        // only counted.
        QCOMPARE(dump->batch.records, call(1, 1, 1) + RegisterBatch::gapRecord() + call(3, 1, 3));
        QString error;
        QVERIFY(!DumpFile::read(m_dir.filePath("none.bin"), &error));
        QVERIFY(error.contains("none.bin"));
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    // Counts up for each new file name and is never set back, as the directory is shared by all
    // tests of the run.
    int m_n = 0;
};

// Provides an application object without a window system. The generated file is included after the
// class because a Q_OBJECT class defined in a source file needs its moc code compiled in the same
// unit.
QTEST_GUILESS_MAIN(TestCallArchive)
#include "tst_callarchive.moc"
