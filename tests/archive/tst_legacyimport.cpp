#include "archive/callarchive.h"
#include "archive/exportfile.h"
#include "archive/legacyimport.h"
#include "archivefixtures.h"
#include "base/activitylog.h"
#include "base/textfile.h"
#include "lang/languagefile.h"
#include "lang/stringhe.h"
#include "record/recorddecoder.h"
#include "register/exportwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace ArchiveFixtures;

namespace {

// One register that was never cleared, from late November into January, and
// the six weekly downloads an office made of it.
struct RegisterCall {
    QDate day;
    int user;
    QByteArray record;
};

QByteArray digitsRecord(
    int user, const QDate &day, int hour, int minute, const QByteArray &nibbles, int count)
{
    QByteArray r(16, '\0');
    r[0] = char(user);
    r[1] = char(count);
    r[2] = char(GiorniMese(quint8(day.month()), qint16(day.year())) - day.day() + 1);
    r[3] = char(13 - day.month());
    r[4] = char(24 - hour);
    r[5] = char(60 - minute);
    for (int i = 0; i < nibbles.size(); ++i)
        r[6 + i] = nibbles.at(i);
    return r;
}

// Records in the order the device keeps them: a few calls a day, an empty
// record, a call whose month is out of range, and "0" written as nibble 10.
QList<RegisterCall> theRegister()
{
    QList<RegisterCall> calls;
    int n = 0;
    for (QDate d(2026, 11, 26); d <= QDate(2027, 1, 7); d = d.addDays(1)) {
        for (int k = 0; k < 1 + d.day() % 3; ++k, ++n) {
            const QByteArray nibbles = QByteArray::fromHex("A6") + char(n & 0xFF) + char(n >> 8);
            calls.append({ d, 1 + n % 12, digitsRecord(1 + n % 12, d, 8 + k, n % 60, nibbles, 7) });
        }
        if (d == QDate(2026, 12, 12))
            calls.append({ d, 255, emptyRecord(7) });
        if (d == QDate(2026, 12, 28)) {
            QByteArray undated = digitsRecord(3, d, 9, 9, QByteArray::fromHex("12"), 3);
            undated[3] = 0;
            calls.append({ d, 3, undated });
        }
    }
    return calls;
}

QDate downloadDay(int k)
{
    return QDate(2026, 12, 4).addDays(7 * k);
}

QByteArray recordsBefore(const QDate &day)
{
    QByteArray out;
    for (const RegisterCall &c : theRegister())
        if (c.day < day)
            out += c.record;
    return out;
}

QByteArray dumpOfRecords(const QByteArray &records)
{
    QByteArray out;
    for (qsizetype i = 0; i < records.size(); i += 16)
        out += frame(records.mid(i, 16));
    return out;
}

QByteArray exportOf(const QByteArray &records, const QStringList &titles, bool crlf = true)
{
    const QByteArray end = crlf ? "\r\n" : "\n";
    QByteArray out;
    for (const QString &l : CallExport::headerLines(titles))
        out += Cp1252::encode(l) + end;
    qint16 anno = 2026;
    RecordDecoder decoder(anno);
    for (qsizetype i = 0; i < records.size(); i += 16)
        if (const std::optional<QString> line = decoder.decode(records.mid(i, 16)))
            out += line->toLatin1() + end;
    return out;
}

QStringList titlesOf(const QString &language)
{
    Stringhe s;
    ActivityLog log;
    CaricaLingua(s, QStringLiteral(VOCARD_LANGUAGES_DIR "/") + language, log);
    return CallExport::titles(s);
}

bool writeFile(const QString &path, const QByteArray &bytes, const QDate &written)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    // A time of day after every call of the day before.
    return f.open(QIODevice::ReadWrite)
        && f.setFileTime(QDateTime(written, QTime(18, 0)), QFileDevice::FileModificationTime);
}

using Call = std::tuple<int, QString, QDateTime>;

QList<Call> callsIn(CallArchive &archive)
{
    QList<Call> calls;
    archive.forEachCall([&](const ArchivedCall &c) {
        calls.append({ c.user, c.digits, c.calledAt });
        return true;
    });
    std::sort(calls.begin(), calls.end());
    return calls;
}

} // namespace

class TestLegacyImport : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QList<Call> whole; // the register downloaded once

    QString path(const QString &name) const { return dir.filePath(name); }

    // The six downloads into folder: "d" a dump, "e" an export, "b" both, one
    // letter each; the exports' titles alternate between the languages.
    QString downloads(const QString &folder, const QString &kinds)
    {
        QDir().mkpath(path(folder));
        const QStringList titles[2] = { titlesOf("Italiano.lan"), titlesOf("English.lan") };
        for (int k = 0; k < kinds.size(); ++k) {
            const QByteArray records = recordsBefore(downloadDay(k));
            const QString base = path(folder + QStringLiteral("/reg-%1").arg(k));
            if (kinds.at(k) != u'e')
                writeFile(base + ".bin", dumpOfRecords(records), downloadDay(k));
            if (kinds.at(k) != u'd')
                writeFile(
                    base + ".txt", exportOf(records, titles[k % 2], k % 3 != 1), downloadDay(k));
        }
        return path(folder);
    }

    LegacyImport::Options options() const
    {
        LegacyImport::Options o;
        o.today = QDate(2027, 3, 1);
        o.titles = ExportFile::knownTitles(QStringLiteral(VOCARD_LANGUAGES_DIR));
        return o;
    }

    // Every file in the order given, into a new archive.
    LegacyImport importInto(CallArchive &archive, const QString &name, const QStringList &paths,
        LegacyImport::Options o)
    {
        if (!archive.open(path(name)))
            qFatal("%s", qPrintable(archive.lastError().message));
        LegacyImport legacy(std::move(o));
        legacy.plan(LegacyImport::filesOf(paths));
        while (!legacy.atEnd())
            legacy.step([&](QString &) { return &archive; });
        return legacy;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        CallArchive archive;
        QVERIFY(archive.open(path("whole.sqlite")));
        const QByteArray all = recordsBefore(QDate(2027, 2, 1));
        QVERIFY(archive.addRegister(batchOf(QString(), all, 2026)).complete);
        whole = callsIn(archive);
        QCOMPARE(whole.size(), qsizetype(all.size() / 16 - 1)); // less the empty record
        QCOMPARE(std::get<2>(whole.first()).date().year(), 2026);
    }

    // Dumps with their exports, exports alone, dumps alone, and a mix where
    // a dump follows an export: in any order of arguments each call once, dated
    // by the files' times as one download of the whole register dates it.
    void downloadsOfARegisterNeverCleared_data()
    {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<bool>("reversed");
        QTest::newRow("dumps and exports") << "bbbbbb" << false;
        QTest::newRow("dumps and exports, named backwards") << "bbbbbb" << true;
        QTest::newRow("exports only") << "eeeeee" << false;
        QTest::newRow("dumps only, backwards") << "dddddd" << true;
        QTest::newRow("one kind, then the other") << "edebde" << true;
    }
    void downloadsOfARegisterNeverCleared()
    {
        QFETCH(QString, kinds);
        QFETCH(bool, reversed);
        const QString folder = downloads(QString(QTest::currentDataTag()).replace(' ', '_'), kinds);
        QStringList files = LegacyImport::filesOf({ folder });
        QCOMPARE(files.size(), kinds.size() + kinds.count(u'b'));
        if (reversed)
            std::reverse(files.begin(), files.end());
        CallArchive archive;
        const LegacyImport legacy = importInto(archive,
            QString(QTest::currentDataTag()).replace(' ', '_') + ".sqlite", files, options());
        for (const LegacyImport::Row &r : legacy.rows())
            QVERIFY2(r.whole, qPrintable(r.file + ": " + r.notes.join("; ")));
        QCOMPARE(callsIn(archive), whole);
        // The rows add up to the register: an export beside its dump adds
        // nothing, a later download only what came since.
        qint64 added = 0, known = 0;
        int firstYear = 9999, lastYear = 0;
        for (const LegacyImport::Row &r : legacy.rows()) {
            QCOMPARE(r.stored, !r.checkedOnly);
            added += r.callsNew;
            known += r.callsKnown;
            lastYear = std::max(lastYear, r.lastYear);
            if (r.callsNew > 0)
                firstYear = std::min(firstYear, r.firstYear);
        }
        QCOMPARE(added, qint64(whole.size()));
        QCOMPARE(firstYear, 2026);
        QCOMPARE(lastYear, 2027);
        QVERIFY(known > 0);
        // Again: nothing new.
        LegacyImport again(options());
        again.plan(files);
        while (!again.atEnd())
            again.step([&](QString &) { return &archive; });
        for (const LegacyImport::Row &r : again.rows())
            QCOMPARE(r.callsNew, 0);
        QCOMPARE(callsIn(archive), whole);
    }

    // What a file says against itself or its dump, and files that are neither.
    void wrongLinesAndFiles()
    {
        QDir().mkpath(path("wrong"));
        const QByteArray records = recordsBefore(downloadDay(0));
        const QStringList english = titlesOf("English.lan");
        QByteArray edited = exportOf(records, english);
        // A line that is no record: the file's other lines still count.
        edited.insert(edited.indexOf("\r\n", edited.indexOf("\r\n\r\n") + 4) + 2, "1\t2\tx\r\n");
        QVERIFY(writeFile(path("wrong/edited.txt"), edited, downloadDay(0)));
        // An export beside its dump that says otherwise: the dump is archived.
        QByteArray other = exportOf(records, english);
        other.replace("\t\"06", "\t\"96");
        QVERIFY(writeFile(path("wrong/pair.bin"), dumpOfRecords(records), downloadDay(0)));
        QVERIFY(writeFile(path("wrong/pair.txt"), other, downloadDay(0)));
        QVERIFY(writeFile(path("wrong/notes.txt"), "Remember the milk\r\n", downloadDay(0)));
        // Written on a day still to come: its year must be given.
        QVERIFY(writeFile(path("wrong/later.bin"), dumpOfRecords(records), QDate(2027, 6, 1)));

        CallArchive archive;
        const LegacyImport legacy
            = importInto(archive, "wrong.sqlite", { path("wrong") }, options());
        QVERIFY(!legacy.allWhole());
        QMap<QString, LegacyImport::Row> rows;
        for (const LegacyImport::Row &r : legacy.rows())
            rows.insert(QFileInfo(r.file).fileName(), r);
        QCOMPARE(rows.size(), 5);
        const LegacyImport::Row edit = rows.value("edited.txt");
        QVERIFY(edit.stored && !edit.whole);
        QCOMPARE(edit.linesRefused, 1);
        QVERIFY2(edit.notes.join(' ').contains("line 4"), qPrintable(edit.notes.join(' ')));
        QVERIFY(rows.value("pair.bin").whole);
        const LegacyImport::Row pair = rows.value("pair.txt");
        QVERIFY(pair.checkedOnly && !pair.whole && !pair.stored);
        QVERIFY2(pair.notes.join(' ').contains("line 3"), qPrintable(pair.notes.join(' ')));
        QCOMPARE(rows.value("notes.txt").kind, LegacyImport::Kind::Unknown);
        QVERIFY(!rows.value("notes.txt").stored);
        QVERIFY(!rows.value("later.bin").stored);
        QVERIFY(rows.value("later.bin").notes.join(' ').contains("2027-06-01"));
        // The same calls came three times (edited, pair and later): stored once.
        QCOMPARE(callsIn(archive).size(), qsizetype(records.size() / 16));

        // --year takes the file written later, and is still kept before today.
        LegacyImport::Options forced = options();
        forced.year = 2026;
        CallArchive later;
        const LegacyImport taken
            = importInto(later, "later.sqlite", { path("wrong/later.bin") }, forced);
        QVERIFY(taken.allWhole());
        QDateTime first = std::get<2>(callsIn(later).first());
        for (const Call &c : callsIn(later))
            first = std::min(first, std::get<2>(c));
        QCOMPARE(first.date(), QDate(2026, 11, 26));
    }

    // The lines of an export, one by one: what is a record and what is not.
    void exportLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("call");
        QTest::newRow("a call") << QByteArray("3\t7\t28\t2\t17\t42\t\"0612345\"") << true;
        QTest::newRow("out-of-range month")
            << QByteArray("3\t2\t---\t---\t---\t---\t\"12\"") << true;
        QTest::newRow("no digits") << QByteArray("3\t0\t1\t1\t0\t0\t\"\"") << true;
        QTest::newRow("day byte 0") << QByteArray("3\t1\t32\t1\t24\t-5\t\"#\"") << true;
        QTest::newRow("half the dashes") << QByteArray("3\t2\t---\t---\t1\t1\t\"12\"") << false;
        QTest::newRow("six fields") << QByteArray("3\t2\t1\t1\t1\t1") << false;
        QTest::newRow("count is not the digits") << QByteArray("3\t3\t1\t1\t1\t1\t\"12\"") << false;
        QTest::newRow("no quotes") << QByteArray("3\t2\t1\t1\t1\t1\t12") << false;
        QTest::newRow("no symbol") << QByteArray("3\t2\t1\t1\t1\t1\t\"1x\"") << false;
        QTest::newRow("month 13") << QByteArray("3\t2\t1\t13\t1\t1\t\"12\"") << false;
        QTest::newRow("user no device has") << QByteArray("40\t2\t1\t1\t1\t1\t\"12\"") << false;
        QTest::newRow("padded number") << QByteArray("03\t2\t1\t1\t1\t1\t\"12\"") << false;
    }
    void exportLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, call);
        const QList<QStringList> titles { ExportFile::builtInTitles() };
        for (const QByteArray &end : { QByteArray("\r\n"), QByteArray("\n") }) {
            const QByteArray file = "User\tDigits\tDay\tMonth\tHour\tMinute\tDialled number" + end
                + end + line + end + "1\t1\t1\t1\t1\t1\t\"1\"";
            const ExportFile::Contents c = ExportFile::parse(file, titles);
            QVERIFY(c.notAnExport.isEmpty());
            QCOMPARE(c.calls.size(), call ? 2 : 1);
            QCOMPARE(c.refused.size(), call ? 0 : 1);
            if (!call) {
                QCOMPARE(c.refused.first().number, 3);
                continue;
            }
            // What the record the line became decodes to is the line again.
            const QByteArray records = ExportFile::records(c.calls, 2008);
            qint16 anno = 2008;
            RecordDecoder decoder(anno);
            QCOMPARE(decoder.decode(records.left(16))->toLatin1(), line);
            QVERIFY(ExportFile::sameCall(c.calls.first(), records.left(16)));
        }
        QVERIFY(!ExportFile::parse("Utente\tx\r\n", titles).notAnExport.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLegacyImport)
#include "tst_legacyimport.moc"
