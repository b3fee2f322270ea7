#include "archive/callarchive.h"
#include "archive/csvwriter.h"
#include "archive/dumpfile.h"
#include "archive/pendingarchive.h"
#include "archive/rightsdiff.h"
#include "archivefixtures.h"
#include "lang/extratexts.h"
#include "lang/stringhe.h"
#include "rights/rightsfile.h"
#include "rights/rightstables.h"
#include "support/files.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace ArchiveFixtures;

namespace {

// A register written as letters: each lowercase letter one call, "_" an empty
// record, "!" a call whose month is out of range (both keyed by position).
QByteArray registerOf(const QString &letters)
{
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
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

} // namespace

class TestCallArchive : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("t%1.sqlite").arg(m_n++));
    }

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
        QTest::newRow("cleared, regrown longer with others")
            << QStringList { "A:abc", "A:defgh" } << QStringList { "3n", "5n" } << 8;
        QTest::newRow("cleared, downloaded empty, regrown")
            << QStringList { "A:abc", "A:", "A:de", "A:def" }
            << QStringList { "3n", "0n", "2c", "1c" } << 6;
        QTest::newRow("empty and undated records")
            << QStringList { "A:a_!b", "A:a_!b_c" } << QStringList { "4n", "2c" } << 4;
        QTest::newRow("two devices, identical records")
            << QStringList { "A:abc", "B:abc", "A:abcd", "B:abc" }
            << QStringList { "3n", "3n", "1c", "0c" } << 4;
        QTest::newRow("an older, shorter dump after a longer one")
            << QStringList { "A:abcd", "A:ab" } << QStringList { "4n", "0c" } << 4;
        QTest::newRow("an old dump from before a clear")
            << QStringList { "A:abc", "A:de", "A:ab", "A:abcf" }
            << QStringList { "3n", "2n", "0c", "1c" } << 6;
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
        for (int i = 0; i < steps.size(); ++i) {
            const QString device = steps[i].section(QLatin1Char(':'), 0, 0);
            const QByteArray records = registerOf(steps[i].section(QLatin1Char(':'), 1));
            const RegisterArchiveResult r = archive.addRegister(batchOf(device, records));
            QVERIFY2(r.complete, qPrintable(r.summary()));
            const QString got = QString::number(r.added) + (r.newSeries ? "n" : "c");
            QCOMPARE(got, expected[i]);
            QCOMPARE(r.received, qint64(records.size() / 16));
            QCOMPARE(r.alreadyArchived + r.added, r.received);
        }
        CallFilter a;
        a.device = QStringLiteral("A");
        QCOMPARE(archive.callCount(a), qint64(callsOfA));
    }

    void keptAcrossReopening()
    {
        {
            CallArchive archive;
            QVERIFY(archive.open(m_path));
            QVERIFY(archive.addRegister(batchOf("A", registerOf("abc"))).complete);
        }
        CallArchive again;
        QVERIFY(again.open(m_path));
        const RegisterArchiveResult r = again.addRegister(batchOf("A", registerOf("abcd")));
        QCOMPARE(r.added, qint64(1));
        QVERIFY(!r.newSeries);
        QCOMPARE(scalar(again, "SELECT MAX(version) FROM schema_version"),
            qint64(again.dialect().schemaVersion()));
    }

    // A continuing download takes its year from the last archived call, not
    // from the year it is given.
    void yearsFollowTheArchive()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        const QByteArray first = call(1, 11, 1, 1, 2023) + call(2, 12, 2, 1, 2023);
        QVERIFY(archive.addRegister(batchOf("A", first, 2023)).complete);
        // 29 February exists in 2024 only: the tail crosses New Year.
        const QByteArray grown = first + emptyRecord(3) + call(3, 1, 4) + call(4, 2, 5, 29);
        QVERIFY(archive.addRegister(batchOf("A", grown, 2030)).complete);
        // A new series starts from the year given.
        QVERIFY(archive.addRegister(batchOf("B", call(5, 3, 6), 2019)).complete);

        QList<ArchivedCall> calls;
        QVERIFY(archive.forEachCall({}, [&](const ArchivedCall &c) { return calls << c, true; }));
        QCOMPARE(calls.size(), 5);
        QCOMPARE(calls[0].calledAt, QDateTime(QDate(2023, 11, 1), QTime(10, 1)));
        QCOMPARE(calls[1].calledAt, QDateTime(QDate(2023, 12, 1), QTime(10, 2)));
        QCOMPARE(calls[2].calledAt, QDateTime(QDate(2024, 1, 1), QTime(10, 4)));
        QCOMPARE(calls[3].calledAt, QDateTime(QDate(2024, 2, 29), QTime(10, 5)));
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
        for (int i = 0; i < 100; ++i)
            cycling += call(1, 12, i, 2) + call(2, 1, i, 2);
        QVERIFY(archive.addRegister(batchOf("A", cycling, 2050)).complete);
        QList<ArchivedCall> calls;
        QVERIFY(archive.forEachCall({}, [&](const ArchivedCall &c) { return calls << c, true; }));
        QCOMPARE(calls.size(), 200);
        int dated = 0;
        for (const ArchivedCall &c : calls) {
            if (!c.year) {
                QVERIFY(!c.calledAt.isValid());
                continue;
            }
            ++dated;
            QVERIFY2(*c.year >= 2050 && *c.year <= 2100, qPrintable(QString::number(*c.year)));
            QCOMPARE(c.calledAt.date().year(), *c.year);
        }
        QCOMPARE(dated, 1 + 2 * 50); // December 2050, then each year's January and December to 2100
        QCOMPARE(scalar(archive, "SELECT COUNT(*) FROM records WHERE call_year > 2100"), qint64(0));
    }

    void emptyAndUndatedRecords()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        const QByteArray undated = undatedCall(4, 7);
        QByteArray badHour = call(5, 6, 8);
        badHour[4] = 0; // hour 24
        const RegisterArchiveResult r
            = archive.addRegister(batchOf("A", emptyRecord(1) + undated + badHour));
        QCOMPARE(r.added, qint64(3));
        QCOMPARE(r.callsAdded, qint64(2));
        // The empty record's bytes are kept, but it is no call.
        QCOMPARE(scalar(archive, "SELECT COUNT(*) FROM records"), qint64(3));
        QCOMPARE(archive.callCount(), qint64(2));
        QList<ArchivedCall> calls;
        archive.forEachCall({}, [&](const ArchivedCall &c) { return calls << c, true; });
        QCOMPARE(calls.size(), 2);
        QVERIFY(!calls[0].year && !calls[0].calledAt.isValid());
        QCOMPARE(calls[0].raw, undated);
        QCOMPARE(calls[1].year, std::optional<int>(2024));
        QVERIFY(!calls[1].calledAt.isValid());
    }

    void filters()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        archive.addRegister(
            batchOf("A", call(1, 3, 1) + call(2, 4, 2) + call(1, 5, 3) + undatedCall(1, 4)));
        archive.addRegister(batchOf("B", call(1, 4, 5)));
        CallFilter f;
        f.from = QDateTime(QDate(2024, 4, 1), QTime(0, 0));
        f.to = CallFilter::endOfDay(QDate(2024, 4, 1));
        QCOMPARE(archive.callCount(f), qint64(2));
        f.device = QStringLiteral("A");
        QCOMPARE(archive.callCount(f), qint64(1));
        CallFilter u;
        u.user = 1;
        QCOMPARE(archive.callCount(u), qint64(4));
        const auto perUser = archive.callsPerUser(f);
        QVERIFY(perUser);
        QCOMPARE(*perUser, (QList<QPair<int, qint64>> { { 2, 1 } }));
        QCOMPARE(archive.callsPerUser()->value(0), (QPair<int, qint64>(1, 4)));
        u.device = QStringLiteral("nobody'; DROP TABLE records; --");
        QCOMPARE(archive.callCount(u), qint64(0));
        QCOMPARE(archive.devices(), QStringList({ "A", "B" }));
    }

    void nothingOfAFailedBatch()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        QVERIFY(archive.addRegister(batchOf("A", registerOf("ab"))).complete);
        const qint64 pages = scalar(archive, "PRAGMA page_count");
        // A full disk: the file may not grow by more than a few pages.
        QSqlQuery q(archive.database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2)));
        QByteArray big;
        for (int i = 0; i < 5000; ++i)
            big += call(1 + i % 8, 1 + i % 12, i);
        const RegisterArchiveResult r = archive.addRegister(batchOf("A", registerOf("ab") + big));
        QVERIFY(!r.complete);
        QCOMPARE(r.error.kind, ArchiveError::Kind::Full);
        QVERIFY(r.summary().startsWith("Nothing was archived"));
        QCOMPARE(r.added, qint64(0));
        QCOMPARE(scalar(archive, "SELECT COUNT(*) FROM records"), qint64(2));
        QCOMPARE(scalar(archive, "SELECT COUNT(*) FROM downloads"), qint64(1));
        QCOMPARE(scalar(archive, "SELECT record_count FROM series"), qint64(2));
        // With room again the same register goes in whole.
        QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count = 1000000")));
        QCOMPARE(archive.addRegister(batchOf("A", registerOf("ab") + big)).added, qint64(5000));
    }

    void lockedArchive()
    {
        CallArchive::Options quick;
        quick.waitMs = 50;
        CallArchive holder;
        QVERIFY(holder.open(m_path));
        QSqlQuery q(holder.database());
        QVERIFY(q.exec("BEGIN IMMEDIATE"));
        CallArchive archive(quick);
        QVERIFY(archive.open(m_path));
        const RegisterArchiveResult r = archive.addRegister(batchOf("A", registerOf("a")));
        QVERIFY(!r.complete);
        QCOMPARE(r.error.kind, ArchiveError::Kind::Locked);
        QVERIFY2(
            r.error.message.contains(QFileInfo(m_path).fileName()), qPrintable(r.error.message));
        QVERIFY(q.exec("ROLLBACK"));
        QVERIFY(archive.addRegister(batchOf("A", registerOf("a"))).complete);
    }

    void corruptFile()
    {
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
        QVERIFY(!archive.open(m_dir.filePath("no/such/folder/a.sqlite")));
        QCOMPARE(archive.lastError().kind, ArchiveError::Kind::CannotOpen);
    }

    void newerSchemaRefused()
    {
        {
            CallArchive archive;
            QVERIFY(archive.open(m_path));
            QSqlQuery q(archive.database());
            QVERIFY(q.exec("UPDATE schema_version SET version = 99"));
        }
        CallArchive archive;
        QVERIFY(!archive.open(m_path));
        QCOMPARE(archive.lastError().kind, ArchiveError::Kind::TooNew);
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
            QVERIFY(q.exec("DROP INDEX records_view_device"));
            QVERIFY(q.exec("ALTER TABLE records DROP COLUMN category"));
            QVERIFY(q.exec("UPDATE schema_version SET version = 1"));
        }
        {
            CallArchive::Options reading;
            reading.readOnly = true;
            CallArchive reader(reading);
            QVERIFY2(reader.open(m_path), qPrintable(reader.lastError().message));
            QCOMPARE(reader.callCount(), qint64(3));
            QCOMPARE(scalar(reader, "SELECT MAX(version) FROM schema_version"), qint64(1));
        }
        CallArchive writer;
        QVERIFY(writer.open(m_path));
        QCOMPARE(scalar(writer, "SELECT MAX(version) FROM schema_version"),
            qint64(writer.dialect().schemaVersion()));
        QCOMPARE(
            scalar(writer, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'records_view_device'"),
            qint64(1));
    }

    void rightsSets()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        const QString sep = QStringLiteral("******-------\t");
        const auto set = [&](const QStringList &names, const QStringList &body) {
            return (names + body).join("\r\n") + "\r\n";
        };
        // Two users: entries 0, 1, 2 (free numbers); blocks 0, 2, 1.
        const QString older = set({ "Tutti", "Rossi", "Liberi" },
            { sep + "Prefissi per:\tTutti", "00", sep + "Codici di Preselezione per:\tTutti",
                sep + "Prefissi per:\tLiberi", "112", sep + "Codici di Preselezione per:\tLiberi",
                sep + "Prefissi per:\tRossi", "0039", "0044",
                sep + "Codici di Preselezione per:\tRossi" });
        const QString newer = set({ "Tutti", "Bianchi", "Liberi" },
            { sep + "Prefissi per:\tTutti", "00", sep + "Codici di Preselezione per:\tTutti",
                sep + "Prefissi per:\tLiberi", "112", sep + "Codici di Preselezione per:\tLiberi",
                sep + "Prefissi per:\tBianchi", "0039", "0049",
                sep + "Codici di Preselezione per:\tBianchi", "1055" });
        const QDateTime t1(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC);
        QVERIFY(archive.storeRightsSet("A", older, t1));
        QVERIFY(archive.storeRightsSet("A", newer, t1.addSecs(60)));
        QVERIFY(archive.storeRightsSet("B", older, t1));
        const auto last = archive.lastRightsSet("A");
        QVERIFY(last);
        QCOMPARE(last->content, newer);
        QCOMPARE(last->storedAt, t1.addSecs(60));
        QVERIFY(!archive.lastRightsSet("C"));
        QCOMPARE(archive.entryNames("A"), QStringList({ "Tutti", "Bianchi", "Liberi" }));
        QVERIFY(archive.setEntryNames("A", { "X", "Y" }));
        QCOMPARE(archive.entryNames("A"), QStringList({ "X", "Y" }));

        const RightsSetDiff diff = RightsSetDiff::between(older, newer);
        QCOMPARE(diff.changes.size(), 2);
        QCOMPARE(diff.changes[0].entry, QStringLiteral("User 1"));
        QCOMPARE(diff.changes[0].name, QStringLiteral("Bianchi"));
        QCOMPARE(diff.changes[0].added, QStringList { "0049" });
        QCOMPARE(diff.changes[0].removed, QStringList { "0044" });
        QCOMPARE(diff.changes[1].list, 2);
        QCOMPARE(diff.text(),
            QStringLiteral("User 1 (Bianchi), prefixes: +0049 -0044\n"
                           "User 1 (Bianchi), preselection codes: +1055"));
        QVERIFY(RightsSetDiff::between(newer, newer).isEmpty());

        // A set as the rights file writer gives it.
        RightsTables tables;
        tables.ImpostaNumUtenti(8, Stringhe());
        QVERIFY(archive.storeRightsSet("D", tables));
        QCOMPARE(
            archive.lastRightsSet("D")->content, RightsFile::linee(tables).join("\r\n") + "\r\n");
        QCOMPARE(archive.entryNames("D").size(), 9);
        const RightsSetDiff fromNothing = RightsSetDiff::between(QString(), last->content);
        QCOMPARE(fromNothing.changes.size(), 4); // every list that holds numbers
    }

    // The window's log and messages say what was archived in its language.
    void summariesInTheLanguageOfTheTexts()
    {
        ExtraTexts texts;
        texts.load({ "MessArchiviato=Archiviati: %1 ricevuti, %2 presenti, %3 nuove",
            "MessArchNuovaSerie=nuova serie", "MessPendInviati=%1 inviati.",
            "MessPendTenuti=Non sul server (%1), tenuti in %2." });
        RegisterArchiveResult r;
        r.complete = true;
        r.received = 5;
        r.alreadyArchived = 2;
        r.callsAdded = 3;
        r.newSeries = r.deviceKnown = true;
        QCOMPARE(r.summary(texts),
            QStringLiteral("Archiviati: 5 ricevuti, 2 presenti, 3 nuove (nuova serie)."));
        QVERIFY(r.summary().startsWith("Archived: 5 records received"));
        PendingArchiveResult p;
        p.complete = p.keptPending = true;
        p.pendingRecordsSent = 4;
        p.serverError.message = "down";
        p.pendingFile = "P.pending";
        p.archived = r;
        QCOMPARE(p.summary(texts),
            QStringLiteral("4 inviati. Non sul server (down), tenuti in P.pending. Archiviati: 5 "
                           "ricevuti, 2 presenti, 3 nuove (nuova serie)."));
    }

    void csvWriter()
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        CsvWriter csv(out);
        csv.writeRow({ "a", "b,c", "say \"hi\"", "two\r\nlines", "città" });
        csv.writeRow({ "", "x" });
        // What a spreadsheet would run as a formula is kept as text.
        csv.writeRow({ "=HYPERLINK(\"x\")", "+1", "-2", "@SUM(A1)", "\tx", "0612", "a=b" });
        QCOMPARE(out.data(),
            QByteArray("\xEF\xBB\xBF"
                       "a,\"b,c\",\"say \"\"hi\"\"\",\"two\r\nlines\",citt\xC3\xA0\r\n"
                       ",x\r\n"
                       "\"'=HYPERLINK(\"\"x\"\")\",'+1,'-2,'@SUM(A1),'\tx,0612,a=b\r\n"));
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
            QVERIFY(q.exec("CREATE TRIGGER no_counts BEFORE INSERT ON call_days "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        }
        const RegisterArchiveResult r
            = archive.addRegister(batchOf("D", call(1, 2, 1) + call(2, 3, 2, 5)));
        QVERIFY(!r.complete);
        QVERIFY(r.error.message.contains("disk full"));
        QCOMPARE(archive.callCount(), qint64(1));
    }

    void exportCsv()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_path));
        archive.addRegister(
            batchOf("Sede, 1", call(3, 2, 1, 28) + emptyRecord(2) + undatedCall(4, 3)));
        const QString out = m_dir.filePath("out.csv");
        QString error;
        QCOMPARE(CallCsv::exportTo(archive, {}, out, &error), std::optional<qint64>(2));
        QCOMPARE(readBytes(out),
            QByteArray("\xEF\xBB\xBF"
                       "Device,Date,Time,User,Number\r\n"
                       "\"Sede, 1\",2024-02-28,10:01,3,0001\r\n"
                       "\"Sede, 1\",,,4,0003\r\n"));
        QVERIFY(!CallCsv::exportTo(archive, {}, m_dir.filePath("no/such/out.csv"), &error));
        QVERIFY(error.contains("out.csv"));
    }

    void dumpWithBadFrames()
    {
        QByteArray bytes = frame(call(1, 1, 1)) + frame(call(2, 1, 2)) + frame(call(3, 1, 3));
        bytes[17 + 5] = char(bytes[17 + 5] ^ 0x01); // the second frame's check fails
        bytes += "\x01\x02"; // cut short
        const QString path = m_dir.filePath("d.bin");
        QVERIFY(writeBytes(path, bytes));
        const auto dump = DumpFile::read(path);
        QVERIFY(dump);
        QCOMPARE(dump->frames, qint64(3));
        QCOMPARE(dump->trailingBytes, 2);
        QCOMPARE(dump->batch.framesSkipped, qint64(1));
        QCOMPARE(dump->batch.records, call(1, 1, 1) + call(3, 1, 3));
        QString error;
        QVERIFY(!DumpFile::read(m_dir.filePath("none.bin"), &error));
        QVERIFY(error.contains("none.bin"));
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_n = 0;
};

QTEST_GUILESS_MAIN(TestCallArchive)
#include "tst_callarchive.moc"
