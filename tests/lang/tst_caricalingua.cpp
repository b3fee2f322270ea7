/*
 * Writes language files byte by byte into a temporary folder, loads them with CaricaLingua or
 * infoTextIn and compares the texts and the log. linesFile makes the input, while numbered and
 * repeatingLast work out the texts expected from it, in the order of Stringhe::keys(). All rows
 * reuse one file name, so write replaces the content of the row before.
 */
#include "base/activitylog.h"
#include "lang/languagefile.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every line is ended, the last one too: a count of 2 gives "L1", CR LF, "L2", CR LF.
QByteArray linesFile(int count)
{
    QByteArray b;
    for (int i = 1; i <= count; ++i)
        b += "L" + QByteArray::number(i) + "\r\n";
    return b;
}

// Expected texts: key i (0-based) gets line i + 1 while the file lasts, then
// the last line's text.
QStringList repeatingLast(const QStringList &lines)
{
    QStringList out;
    // With 10 lines, index 9 and all later ones give L10. An empty list has no last line to
    // repeat, so it gives empty texts. The explicit int is needed because size() returns a wider
    // type than i.
    for (int i = 0; i < Stringhe::KeyCount; ++i)
        out << (lines.isEmpty() ? QString() : lines.at(std::min<int>(i, lines.size() - 1)));
    return out;
}

QStringList numbered(int count)
{
    QStringList l;
    for (int i = 1; i <= count; ++i)
        l << QStringLiteral("L%1").arg(i);
    return l;
}

} // namespace

class TestCaricaLingua : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns an empty path if the file cannot be opened. The QFile is closed on return, so the
    // caller finds all bytes on disk.
    QString write(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("test.lan"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(content);
        return path;
    }

private Q_SLOTS:
    void loadsLineByLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("71 lines") << linesFile(71) << numbered(71);
        QTest::newRow("72nd line ignored") << linesFile(72) << numbered(71);
        QTest::newRow("10 lines, last repeated") << linesFile(10) << repeatingLast(numbered(10));
        // An empty file counts as loaded and clears the texts, whereas a missing file leaves them
        // as they were.
        QTest::newRow("empty file empties all") << QByteArray() << repeatingLast({});
        QTest::newRow("last line without CR LF")
            << QByteArray("A\r\nB") << repeatingLast({ "A", "B" });
        // An empty line is a line read: it is not replaced by the one before.
        QTest::newRow("empty line inside")
            << QByteArray("A\r\n\r\nC\r\n") << repeatingLast({ "A", "", "C" });
        // Blanks, quotes and commas belong to the text. The bytes E9 and 80 must become é and €,
        // which holds for Windows-1252 but not for Latin-1, where 80 is a control character.
        QTest::newRow("lines taken whole")
            << QByteArray("  spaced  \r\n\"quoted\", comma\r\nperch\xe9 \x80\r\n")
            << repeatingLast(
                   { "  spaced  ", "\"quoted\", comma", QStringLiteral("perch\u00e9 \u20ac") });
    }
    void loadsLineByLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        const QString path = write(content);
        QVERIFY(!path.isEmpty());

        Stringhe s;
        ActivityLog log;
        QVERIFY(CaricaLingua(s, path, log));
        for (int i = 0; i < Stringhe::KeyCount; ++i)
            QCOMPARE(s.value(Stringhe::keys().at(i)), expected.at(i));
        QCOMPARE(log.text(), QString()); // a successful load logs nothing
    }

    void infoTextFollowsTheKeys_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("info");
        QTest::newRow("71 lines: none") << linesFile(71) << QString();
        QTest::newRow("short file: none") << linesFile(10) << QString();
        QTest::newRow("other lines after the keys: none") << linesFile(74) << QString();
        // The TestoInfo lines give "A", an empty text and "B=C", joined by line feeds. Just the
        // first equals sign separates name and text, and the lines with other names are passed
        // over.
        QTest::newRow("its lines among other texts, empty lines kept") << linesFile(71)
                + "PulsSalva=Save\r\nTestoInfo=A\r\nTestoInfo=\r\nPulsChiudi=Close\r\n"
                  "TestoInfo=B=C" << QStringLiteral("A\n\nB=C");
        // The TestoInfo line and the 70 after it make 71, so it is the text of the first key and
        // nothing is left for the info text.
        QTest::newRow("a key line before the 72nd is a key")
            << QByteArray("TestoInfo=X\r\n") + linesFile(70) << QString();
    }
    void infoTextFollowsTheKeys()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, info);
        QCOMPARE(infoTextIn(write(content)), info);
        // A missing file gives the same empty result as a file without info lines.
        QCOMPARE(infoTextIn(m_dir.filePath(QStringLiteral("missing.lan"))), QString());
    }

    void missingFileIsLoggedAndKeepsTheTexts()
    {
        Stringhe s;
        // Differs from the built-in text, so the check below can tell "left alone" from "set back
        // to the default".
        s.setNomeTab1(QStringLiteral("kept"));
        ActivityLog log;
        const QString path = m_dir.filePath(QStringLiteral("missing.lan"));

        QVERIFY(!CaricaLingua(s, path, log));
        QCOMPARE(s.NomeTab1(), QStringLiteral("kept"));
        QCOMPARE(s.Config1Bit0(), QStringLiteral("Bit 0"));
        const QString line = QStringLiteral("> Impossibile lavorare con ")
            + QDir::toNativeSeparators(path) + QStringLiteral("\r\n");
        // Compares the end only, because the log puts something of its own before the "> ".
        QVERIFY(log.text().endsWith(line));
        QCOMPARE(log.text().count(QStringLiteral("\r\n")), 1);
    }
};

// No widgets are used, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestCaricaLingua)
#include "tst_caricalingua.moc"
