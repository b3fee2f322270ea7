/*
 * Checks that rights tables survive being saved to a text file and loaded again, and that a failed
 * load leaves them as they were. Helpers fill a RightsTables; the tests save it with SalvaNumeri,
 * load it into other tables with caricaFile, or pass lines straight to CaricaNumeri, then compare
 * names and lists. A file starts with one name per line; the lists follow in the order entry 0,
 * last entry, then the users from 1 up. The last test compares two such texts through
 * RightsSetDiff. The tests share one temporary folder and keep apart by file name.
 */
#include "base/textfile.h"
#include "lang/stringhe.h"
#include "rights/rightsdiff.h"
#include "rights/rightsfile.h"
#include "rights/rightstables.h"
#include "support/files.h"
#include "support/rightssets.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Marks the start of a list: the lines from here to the next such mark are that list's numbers.
const QString kSep = QStringLiteral("******-------");

// The wording belongs to the file format, Italian even beside the English default names, so it is
// spelled out here and not taken from Stringhe.
QString header1(const QString &name)
{
    return kSep + QStringLiteral("\tPrefissi per:\t") + name;
}

QString header2(const QString &name)
{
    return kSep + QStringLiteral("\tCodici di Preselezione per:\t") + name;
}

// Gives all 64 rows, empty ones included, so a comparison also catches old numbers left below the
// expected ones.
QStringList listOf(const RightsTables &t, int voce, int lista)
{
    QStringList out;
    for (int r = 1; r <= RightsTables::NumRighe; ++r)
        out.append(t.DirittiUtente(voce, lista, r));
    return out;
}

QStringList padded(QStringList rows)
{
    while (rows.size() < RightsTables::NumRighe)
        rows.append(QString());
    return rows;
}

void fillList(RightsTables &t, int voce, int lista, const QStringList &rows)
{
    // Rows count from 1 but the QStringList from 0, hence r - 1. Rows past the end are written
    // empty, which also clears the default numbers of the last entry.
    for (int r = 1; r <= RightsTables::NumRighe; ++r)
        t.setDirittiUtente(voce, lista, r, r <= rows.size() ? rows[r - 1] : QString());
}

// Every entry gets its own name and numbers, so a misplaced list shows.
RightsTables marked(quint8 N, const QString &tag)
{
    RightsTables t;
    t.ImpostaNumUtenti(N, Stringhe());
    // Runs to N inclusive, as N users make N + 1 entries. Entry 3 gets "31" and "*3" in list 1 and
    // "32" in list 2. The tag goes into the names alone, so tables marked differently hold the
    // same numbers at the same entry.
    for (int e = 0; e <= N; ++e) {
        t.setNomeUtente(e, tag + QStringLiteral(" name ") + QString::number(e));
        fillList(t, e, 1,
            { QString::number(e) + QStringLiteral("1"), QStringLiteral("*") + QString::number(e) });
        fillList(t, e, 2, { QString::number(e) + QStringLiteral("2") });
    }
    return t;
}

} // namespace

class TestRightsFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test slot and each data row.
    void init();
    void defaultTablesWriteThirtyLines();
    void roundTripByteForByte();
    void load8IntoSixteen();
    void load32IntoEight();
    void lastListEmptyAtTheEnd();
    void listLinesBeyond64AreSkipped();
    void emptyLineInAListIsSkipped();
    void namesOnly();
    void failedLoadChangesNothing_data();
    void failedLoadChangesNothing();
    void saveFailureReported();
    void rightsSetDiff();

private:
    QTemporaryDir m_dir;
    Stringhe m_s;
};

void TestRightsFile::init()
{
    QVERIFY(m_dir.isValid());
}

// Pins the layout on fresh tables: 9 names, 2 headers for entry 0, 2 headers and 3 numbers for
// entry 8, and 14 headers for users 1 to 7, together 30 lines.
void TestRightsFile::defaultTablesWriteThirtyLines()
{
    RightsTables t;
    t.ImpostaNumUtenti(8, m_s);
    const QString path = m_dir.filePath(QStringLiteral("default.tel"));
    QVERIFY(RightsFile::SalvaNumeri(path, t));

    QStringList expected;
    for (int e = 0; e <= 8; ++e)
        expected.append(t.NomiUtenti(e));
    expected << header1(t.NomiUtenti(0)) << header2(t.NomiUtenti(0));
    // The last entry comes ahead of the users. Its empty rows are not written, only the three
    // default numbers.
    expected << header1(t.NomiUtenti(8)) << QStringLiteral("11") << QStringLiteral("800")
             << QStringLiteral("803") << header2(t.NomiUtenti(8));
    for (int e = 1; e <= 7; ++e)
        expected << header1(t.NomiUtenti(e)) << header2(t.NomiUtenti(e));
    QCOMPARE(expected.size(), 30);

    const auto lines = TextFile::readLines(path);
    QVERIFY(lines);
    QCOMPARE(*lines, expected);
    // The list of lines does not show how they end, so the raw bytes are checked too: 30 breaks
    // for 30 lines, the last one included.
    QVERIFY(readBytes(path).endsWith("\r\n"));
    QCOMPARE(readBytes(path).count("\r\n"), 30);
}

// Saves the loaded tables a second time: equal bytes show that nothing was lost or altered on the
// way in or out.
void TestRightsFile::roundTripByteForByte()
{
    RightsTables t = marked(8, QStringLiteral("x"));
    t.setNomeUtente(0, QStringLiteral("Rossi, Mario"));
    t.setNomeUtente(1, QStringLiteral("  two leading blanks"));
    t.setNomeUtente(2, QStringLiteral("\"quoted\" name"));
    t.setNomeUtente(3, QStringLiteral("Caf\u00E9 \u20AC 5"));
    // An empty last name must still take a line, or the file would show 8 names for 9 entries.
    t.setNomeUtente(8, QString());
    fillList(t, 5, 1, { QStringLiteral("0039"), QStringLiteral("#31"), QStringLiteral("ABC*") });
    QStringList full;
    for (int i = 1; i <= 64; ++i)
        full.append(QString::number(1000 + i));
    // A list with all 64 rows in use, so stopping one row early would show.
    fillList(t, 6, 2, full);

    const QString path = m_dir.filePath(QStringLiteral("roundtrip.tel"));
    QVERIFY(RightsFile::SalvaNumeri(path, t));
    const QByteArray bytes = readBytes(path);
    // Text is stored as Windows-1252, one byte a character: the accented e is E9 and the euro sign
    // 80.
    QVERIFY(bytes.startsWith("Rossi, Mario\r\n  two leading blanks\r\n\"quoted\" name\r\n"
                             "Caf\xE9 \x80 5\r\n"));

    RightsTables loaded;
    // The tables need their size before the load, which fits the file to them and does not resize
    // them.
    loaded.ImpostaNumUtenti(8, m_s);
    QVERIFY(RightsFile::caricaFile(path, loaded, m_s));
    QVERIFY(loaded.NomiDaFile());
    for (int e = 0; e <= 8; ++e) {
        QCOMPARE(loaded.NomiUtenti(e), t.NomiUtenti(e));
        QCOMPARE(listOf(loaded, e, 1), listOf(t, e, 1));
        QCOMPARE(listOf(loaded, e, 2), listOf(t, e, 2));
    }

    const QString again = m_dir.filePath(QStringLiteral("again.tel"));
    QVERIFY(RightsFile::SalvaNumeri(again, loaded));
    QCOMPARE(readBytes(again), bytes);
}

void TestRightsFile::load8IntoSixteen()
{
    const RightsTables file = marked(8, QStringLiteral("file"));
    const QString path = m_dir.filePath(QStringLiteral("eight.tel"));
    QVERIFY(RightsFile::SalvaNumeri(path, file));

    RightsTables t = marked(16, QStringLiteral("before"));
    const RightsTables before = t;
    QVERIFY(RightsFile::caricaFile(path, t, m_s));

    for (int e = 0; e <= 7; ++e) {
        QCOMPARE(t.NomiUtenti(e), file.NomiUtenti(e));
        QCOMPARE(listOf(t, e, 1), listOf(file, e, 1));
        QCOMPARE(listOf(t, e, 2), listOf(file, e, 2));
    }
    // The last entry is matched by its role and not by its index, so 8 in the file becomes 16
    // here.
    QCOMPARE(t.NomiUtenti(16), file.NomiUtenti(8));
    QCOMPARE(listOf(t, 16, 1), listOf(file, 8, 1));
    QCOMPARE(listOf(t, 16, 2), listOf(file, 8, 2));
    // Users the file does not cover get their default name back but keep their numbers.
    for (int e = 8; e <= 15; ++e) {
        QCOMPARE(t.NomiUtenti(e), m_s.NomeUtente() + QLatin1Char(' ') + QString::number(e));
        QCOMPARE(listOf(t, e, 1), listOf(before, e, 1));
        QCOMPARE(listOf(t, e, 2), listOf(before, e, 2));
    }
    QVERIFY(t.NomiDaFile());
}

// The reverse case: users 8 to 31 of the file have no place here and are left out, while entry 32
// lands on entry 8.
void TestRightsFile::load32IntoEight()
{
    const RightsTables file = marked(32, QStringLiteral("file"));
    const QString path = m_dir.filePath(QStringLiteral("thirtytwo.tel"));
    QVERIFY(RightsFile::SalvaNumeri(path, file));

    RightsTables t = marked(8, QStringLiteral("before"));
    QVERIFY(RightsFile::caricaFile(path, t, m_s));
    QCOMPARE(t.NumUtenti(), quint8(8));
    for (int e = 0; e <= 7; ++e) {
        QCOMPARE(t.NomiUtenti(e), file.NomiUtenti(e));
        QCOMPARE(listOf(t, e, 1), listOf(file, e, 1));
        QCOMPARE(listOf(t, e, 2), listOf(file, e, 2));
    }
    QCOMPARE(t.NomiUtenti(8), file.NomiUtenti(32));
    QCOMPARE(listOf(t, 8, 1), listOf(file, 32, 1));
    QCOMPARE(listOf(t, 8, 2), listOf(file, 32, 2));
}

void TestRightsFile::lastListEmptyAtTheEnd()
{
    RightsTables file = marked(8, QStringLiteral("file"));
    // User 7 is written last, so the file now ends on a header with no number after it.
    fillList(file, 7, 2, {});
    const QString path = m_dir.filePath(QStringLiteral("lastempty.tel"));
    QVERIFY(RightsFile::SalvaNumeri(path, file));
    const auto lines = TextFile::readLines(path);
    QVERIFY(lines);
    QCOMPARE(lines->last(), header2(file.NomiUtenti(7)));

    RightsTables t = marked(8, QStringLiteral("before"));
    QVERIFY(RightsFile::caricaFile(path, t, m_s));
    // The "72" held before must be gone: a header without numbers empties its list, whereas a list
    // with no header in the file is left alone.
    QCOMPARE(listOf(t, 7, 2), padded({}));
    QCOMPARE(listOf(t, 7, 1), listOf(file, 7, 1));
}

void TestRightsFile::listLinesBeyond64AreSkipped()
{
    QStringList lines { "A", "B", header1("A") };
    // Gives 101 to 170. Rows 1 to 64 take 101 to 164; the last six lines are passed over until the
    // next header.
    for (int i = 1; i <= 70; ++i)
        lines.append(QString::number(100 + i));
    lines << header2("A") << "5";

    RightsTables t = marked(1, QStringLiteral("before"));
    QVERIFY(RightsFile::CaricaNumeri(lines, t, m_s));
    QStringList first64;
    for (int i = 1; i <= 64; ++i)
        first64.append(QString::number(100 + i));
    QCOMPARE(listOf(t, 0, 1), first64);
    QCOMPARE(listOf(t, 0, 2), padded({ "5" }));
    QCOMPARE(t.NomiUtenti(0), QStringLiteral("A"));
    QCOMPARE(t.NomiUtenti(1), QStringLiteral("B"));
}

void TestRightsFile::emptyLineInAListIsSkipped()
{
    // The second pair of headers belongs to entry 2, since the last entry precedes user 1. The
    // blank line between "1" and "2" leaves no gap: they go to rows 1 and 2.
    const QStringList lines { "N0", "N1", "N2", header1("N0"), "1", "", "2", header2("N0"), "",
        header1("N2"), header2("N2"), "3", "" };
    RightsTables t = marked(2, QStringLiteral("before"));
    QVERIFY(RightsFile::CaricaNumeri(lines, t, m_s));
    QCOMPARE(listOf(t, 0, 1), padded({ "1", "2" }));
    QCOMPARE(listOf(t, 0, 2), padded({}));
    QCOMPARE(listOf(t, 2, 1), padded({}));
    QCOMPARE(listOf(t, 2, 2), padded({ "3" }));
    // User 1's lists were not in the file.
    QCOMPARE(listOf(t, 1, 1), padded({ "11", "*1" }));
}

void TestRightsFile::namesOnly()
{
    // Nine lines for nine entries: with no header at all they are taken as names, and the lists
    // stay untouched.
    const QStringList lines { "N0", "N1", "N2", "N3", "N4", "N5", "N6", "N7", "Free" };
    RightsTables t = marked(8, QStringLiteral("before"));
    const RightsTables before = t;
    QVERIFY(RightsFile::CaricaNumeri(lines, t, m_s));
    for (int e = 0; e <= 7; ++e)
        QCOMPARE(t.NomiUtenti(e), lines[e]);
    QCOMPARE(t.NomiUtenti(8), QStringLiteral("Free"));
    QVERIFY(t.NomiDaFile());
    for (int e = 0; e <= 8; ++e) {
        QCOMPARE(listOf(t, e, 1), listOf(before, e, 1));
        QCOMPARE(listOf(t, e, 2), listOf(before, e, 2));
    }
}

void TestRightsFile::failedLoadChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    // Neither row has bytes; the flag alone tells an absent file from an empty one.
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
}

void TestRightsFile::failedLoadChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    const QString path = m_dir.filePath(QStringLiteral("bad.tel"));
    // An earlier row may have left the file behind, and "missing" needs it gone.
    QFile::remove(path);
    if (create) {
        // Closed at the end of this block, before the load opens the same path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    RightsTables t = marked(8, QStringLiteral("kept"));
    t.setNomiDaFile(false);
    // The text form holds names and lists together, so one comparison covers both.
    const QStringList before = RightsFile::linee(t);
    QVERIFY(!RightsFile::caricaFile(path, t, m_s));
    QCOMPARE(RightsFile::linee(t), before);
    QVERIFY(!t.NomiDaFile());
}

void TestRightsFile::saveFailureReported()
{
    RightsTables t;
    t.ImpostaNumUtenti(8, m_s);
    // Saving does not create missing folders, it returns false.
    QVERIFY(!RightsFile::SalvaNumeri(m_dir.filePath(QStringLiteral("no/such/folder/x.tel")), t));
}

// Two sets compared as the text of their files: entries matched by role, so a
// renamed user is the same user, the new name listed as a change of its own.
void TestRightsFile::rightsSetDiff()
{
    const QString older = RightsSets::older();
    const QString newer = RightsSets::newer();

    const RightsSetDiff diff = RightsSetDiff::between(older, newer);
    QCOMPARE(diff.changes.size(), 3);
    QCOMPARE(diff.changes[0].list, 0);
    QCOMPARE(diff.changes[0].added, QStringList { "Bianchi" });
    QCOMPARE(diff.changes[0].removed, QStringList { "Rossi" });
    // The entry is named by its role and stays the same through the renaming, while name comes
    // from the newer text.
    QCOMPARE(diff.changes[1].entry, QStringLiteral("User 1"));
    QCOMPARE(diff.changes[1].name, QStringLiteral("Bianchi"));
    QCOMPARE(diff.changes[1].added, QStringList { "0049" });
    QCOMPARE(diff.changes[1].removed, QStringList { "0044" });
    QCOMPARE(diff.changes[2].list, 2);
    QCOMPARE(diff.text(),
        QStringLiteral("User 1 (Bianchi), name: +Bianchi -Rossi\n"
                       "User 1 (Bianchi), prefixes: +0049 -0044\n"
                       "User 1 (Bianchi), preselection codes: +1055"));
    // Numbers were exchanged here, but no list lost its last one.
    QVERIFY(!diff.emptiesAList());
    QVERIFY(RightsSetDiff::between(newer, newer).isEmpty());
    const RightsSetDiff fromNothing = RightsSetDiff::between(QString(), newer);
    QCOMPARE(fromNothing.changes.size(), 4); // every list that holds numbers
    // A user left with no prefix at all: what an upload asks twice about.
    QString emptied = newer;
    // Works only while the two prefixes stand on successive lines; otherwise nothing is replaced
    // and the check below fails.
    emptied.replace(QStringLiteral("0039\r\n0049\r\n"), QString());
    QVERIFY(RightsSetDiff::between(older, emptied).emptiesAList());
}

// No widgets are used, so no GUI application is needed. The .moc include must follow because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRightsFile)
#include "tst_rightsfile.moc"
