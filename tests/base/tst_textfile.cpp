/*
 * Checks text files kept in code page 1252 with CR LF line ends: reading a whole file into lines,
 * replacing a whole file, and a writer that stays open and adds one line at a time. The character
 * conversion is tested first on its own, then through files. Files are mostly prepared and
 * inspected as raw bytes, so that an error shared by reader and writer cannot hide. Tests share
 * only the temporary folder, which init renews.
 */
#include "base/textfile.h"
#include "support/files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every byte value once, in order: CR (0x0D) is followed by 0x0E, so no CR LF pair.
QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}
} // namespace

class TestTextFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cp1252Characters_data();
    void cp1252Characters();
    void cp1252EncodeUnmapped();
    void everyByteRoundTrips();
    void readLines_data();
    void readLines();
    void readMissingOrFolder();
    void writeReplacesInFull();
    void writeIntoMissingFolderFails();
    void writeOntoFolderFails();
    void failedWriteKeepsOldFile();
    void writerLineByLine();
    void writerFailures();

private:
    // Set by init, so path may be called only from within a test.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestTextFile::init()
{
    // Qt Test calls init before each test function and again for each data row. The assignment
    // destroys the previous folder with its contents, so no file carries over.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The code page departs from Latin-1 between 0x80 and 0x9F, hence the many rows there. Unassigned
// bytes such as 0x81 become the character of the same number, which lets them be written back
// unchanged.
void TestTextFile::cp1252Characters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::newRow("euro") << 0x80 << 0x20AC;
    QTest::newRow("unassigned 0x81") << 0x81 << 0x0081;
    QTest::newRow("low quote") << 0x82 << 0x201A;
    QTest::newRow("ellipsis") << 0x85 << 0x2026;
    QTest::newRow("S caron") << 0x8A << 0x0160;
    QTest::newRow("unassigned 0x90") << 0x90 << 0x0090;
    QTest::newRow("right quote") << 0x92 << 0x2019;
    QTest::newRow("trade mark") << 0x99 << 0x2122;
    QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
    QTest::newRow("no-break space") << 0xA0 << 0x00A0;
    QTest::newRow("e acute") << 0xE9 << 0x00E9;
    QTest::newRow("y diaeresis") << 0xFF << 0x00FF;
    QTest::newRow("A") << 0x41 << 0x0041;
    QTest::newRow("NUL") << 0x00 << 0x0000;
}

void TestTextFile::cp1252Characters()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    // Built with an explicit length, so the NUL row is one byte long and not empty.
    const QByteArray b(1, char(byte));
    QCOMPARE(Cp1252::decode(b), QString(QChar(char16_t(unicode))));
    // The same row is used backwards, so each pair has to hold in both directions.
    QCOMPARE(Cp1252::encode(QString(QChar(char16_t(unicode)))), b);
}

void TestTextFile::cp1252EncodeUnmapped()
{
    // Characters the code page lacks become one "?" each, a surrogate pair included.
    QCOMPARE(Cp1252::encode(QStringLiteral("a\u0101b\u4E2Dc")), QByteArray("a?b?c"));
    QCOMPARE(Cp1252::encode(QStringLiteral("x\U0001F600y")), QByteArray("x?y"));
    QCOMPARE(Cp1252::encode(QString()), QByteArray());
}

void TestTextFile::everyByteRoundTrips()
{
    const QByteArray bytes = allBytes();
    const QString file = path(QStringLiteral("all.txt"));
    QVERIFY(writeBytes(file, bytes));

    const auto lines = TextFile::readLines(file);
    // A failed read gives no list at all; QVERIFY leaves the test then, before the result is
    // dereferenced.
    QVERIFY(lines);
    QCOMPARE(lines->size(), 1);
    const QString line = lines->at(0);
    // One character per byte, in order, so an index below is also the value of the byte that stood
    // there.
    QCOMPARE(line.size(), 256);
    QCOMPARE(line.at(0x80), QChar(0x20AC));
    QCOMPARE(line.at(0x9F), QChar(0x0178));
    QCOMPARE(line.at(0xE9), QChar(0x00E9));
    QCOMPARE(line.at(0x0A), QLatin1Char('\n'));
    QCOMPARE(line.at(0x0D), QLatin1Char('\r'));

    const QString copy = path(QStringLiteral("copy.txt"));
    QVERIFY(TextFile::writeLinesAtomic(copy, *lines));
    // The writer ends each line with CR LF, even one that had no line end in the source, so the
    // copy is 258 bytes long.
    QCOMPARE(readBytes(copy), bytes + "\r\n");
}

// Only CR LF ends a line. One at the end of the file does not open a further empty line, so
// "ab\r\ncd\r\n" and "ab\r\ncd" read the same.
void TestTextFile::readLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    // No bytes means no lines, unlike a lone CR LF, which gives one empty line.
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("two lines") << QByteArray("ab\r\ncd\r\n") << QStringList { "ab", "cd" };
    QTest::newRow("last line without CR LF")
        << QByteArray("ab\r\ncd") << QStringList { "ab", "cd" };
    QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList { "" };
    QTest::newRow("empty lines kept")
        << QByteArray("a\r\n\r\nb\r\n") << QStringList { "a", "", "b" };
    QTest::newRow("lone CR and LF stay")
        << QByteArray("a\rb\nc\r\nd") << QStringList { "a\rb\nc", "d" };
    QTest::newRow("LF before CR LF") << QByteArray("a\n\r\nb") << QStringList { "a\n", "b" };
    // The first CR is followed by another CR and stays in the text; the second pairs with the LF.
    QTest::newRow("CR before CR LF") << QByteArray("a\r\r\nb") << QStringList { "a\r", "b" };
    QTest::newRow("LF CR is no line end") << QByteArray("a\n\rb") << QStringList { "a\n\rb" };
    QTest::newRow("ends in lone CR") << QByteArray("a\r") << QStringList { "a\r" };
    // The literal is split because a hex escape takes in all hex digits that follow, and the "a"
    // of "ais" is one.
    QTest::newRow("8-bit text") << QByteArray("Fran\xE7"
                                              "ais \x80 5\r\n")
                                << QStringList { QStringLiteral("Fran\u00E7ais \u20AC 5") };
}

void TestTextFile::readLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const QString file = path(QStringLiteral("in.txt"));
    QVERIFY(writeBytes(file, bytes));
    const auto got = TextFile::readLines(file);
    QVERIFY(got);
    QCOMPARE(*got, lines);
}

void TestTextFile::readMissingOrFolder()
{
    // Failures come back as no value, so a caller can tell them from an empty file, which gives an
    // empty list.
    QVERIFY(!TextFile::readLines(path(QStringLiteral("missing.txt"))));
    QVERIFY(!TextFile::readLines(m_dir->path()));
    QVERIFY(!TextFile::readLines(QString()));
}

void TestTextFile::writeReplacesInFull()
{
    const QString file = path(QStringLiteral("out.txt"));
    // Longer than what replaces it, so that leftover bytes would show.
    QVERIFY(writeBytes(file, "a much longer old content\r\nline 2\r\nline 3\r\n"));
    QVERIFY(TextFile::writeLinesAtomic(
        file, { QStringLiteral("x"), QString(), QStringLiteral("\u20AC\u00E9") }));
    QCOMPARE(readBytes(file), QByteArray("x\r\n\r\n\x80\xE9\r\n"));

    // An empty list still counts as a write: the file stays but loses its content.
    QVERIFY(TextFile::writeLinesAtomic(file, {}));
    QCOMPARE(readBytes(file), QByteArray());
    // No temporary file is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { "out.txt" });
}

void TestTextFile::writeIntoMissingFolderFails()
{
    const QString file = path(QStringLiteral("nowhere/out.txt"));
    QVERIFY(!TextFile::writeLinesAtomic(file, { QStringLiteral("x") }));
    QVERIFY(!QFile::exists(file));
    // The missing folder is not created along the way.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("nowhere"))));
}

void TestTextFile::writeOntoFolderFails()
{
    const QString folder = path(QStringLiteral("sub"));
    QVERIFY(QDir().mkdir(folder));
    // The file inside would reveal a folder that was emptied or replaced.
    QVERIFY(writeBytes(folder + QStringLiteral("/keep.txt"), "keep"));
    QVERIFY(!TextFile::writeLinesAtomic(folder, { QStringLiteral("x") }));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(readBytes(folder + QStringLiteral("/keep.txt")), QByteArray("keep"));
}

void TestTextFile::failedWriteKeepsOldFile()
{
    const QString folder = path(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    const QString file = folder + QStringLiteral("/Vocard.ini");
    QVERIFY(writeBytes(file, "old\r\n"));
    // The folder loses its write permission, not the file. Nothing new can be made beside the
    // file, yet the file itself could still be opened and overwritten in place, which is what this
    // test must catch.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // A user allowed to write anyway (root) cannot show this failure.
    const bool canStillWrite = writeBytes(folder + QStringLiteral("/probe"), "p");
    if (!canStillWrite)
        QVERIFY(!TextFile::writeLinesAtomic(file, { QStringLiteral("new") }));
    // Given back before the skip or the last comparison can leave the test; a folder without write
    // permission would keep the temporary directory from being deleted.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (canStillWrite)
        QSKIP("the folder stays writable for this user");
    QCOMPARE(readBytes(file), QByteArray("old\r\n"));
}

void TestTextFile::writerLineByLine()
{
    const QString file = path(QStringLiteral("export.txt"));
    // Longer than the first line written, so the first comparison also shows that open emptied the
    // file.
    QVERIFY(writeBytes(file, "old content that must go"));
    TextFileWriter w;
    QVERIFY(!w.isOpen());
    QVERIFY(w.open(file));
    QVERIFY(w.isOpen());
    QCOMPARE(w.path(), file);
    QVERIFY(w.writeLine(QStringLiteral("a\tb")));
    // Each line reaches the file at once: the export stays open across events.
    QCOMPARE(readBytes(file), QByteArray("a\tb\r\n"));
    QVERIFY(w.writeLine(QStringLiteral("\u20AC")));
    QCOMPARE(readBytes(file), QByteArray("a\tb\r\n\x80\r\n"));
    w.close();
    QVERIFY(!w.isOpen());
    // After close a line is refused and the file keeps its bytes; the writer does not reopen by
    // itself.
    QVERIFY(!w.writeLine(QStringLiteral("late")));
    QCOMPARE(readBytes(file), QByteArray("a\tb\r\n\x80\r\n"));
}

void TestTextFile::writerFailures()
{
    TextFileWriter w;
    QVERIFY(!w.writeLine(QStringLiteral("x")));
    // A failed open leaves the writer closed, so writing is refused just as before the first open.
    QVERIFY(!w.open(path(QStringLiteral("nowhere/export.txt"))));
    QVERIFY(!w.isOpen());
    QVERIFY(!w.writeLine(QStringLiteral("x")));
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
