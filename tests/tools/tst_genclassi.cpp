/*
 * Runs the class generator on key lists written to temporary folders and compares the three files
 * it makes byte by byte, then checks the item reader and the word wrap it is tested with. The
 * helpers build and read raw bytes, so tabs, CR LF and stray old content count. Failures are
 * provoked with folders in place of files, and the message is read back from ScriptedDialogs.
 */
#include "lang/stringhe.h"
#include "support/scripteddialogs.h"
#include "tools/lang/genclassi.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened reads as "<missing>", so it never passes for one that was created
// and left empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Old content is cut off first, and a short write counts as a failure.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The last line gets its CR LF too; an empty list gives no bytes.
QByteArray crlf(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

} // namespace

class TestGenClassi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesTheThreeFiles()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("Lista.var"));
        const QString out = dir.filePath(QStringLiteral("Ogg.txt"));
        // An 8-character key, an empty line, a quoted 24-character key with blanks
        // around it, a 23-character key, and two keys on one line.
        QVERIFY(writeAll(in,
            "NomeTab1\r\n"
            "\r\n"
            "  \"ABCDEFGHIJKLMNOPQRSTUVWX\"  \r\n"
            "ABCDEFGHIJKLMNOPQRSTUVW\r\n"
            "Uno, Due\r\n"));
        // The output exists beforehand, so the start and the line count checked below show that it
        // was replaced, not appended to.
        QVERIFY(writeAll(out, "old text that must go\r\n"));

        ScriptedDialogs dialogs;
        QVERIFY(GenClassi(in, out, dialogs));
        QCOMPARE(dialogs.shown.size(), 0);

        // The number is the item's place in the list: the empty line takes 2 but writes nothing,
        // hence 1, 3, 4, 5, 6. The tabs before it drop by one for each four characters of the key:
        // 3 characters give six, 8 give four, 23 give one and 24 none.
        QCOMPARE(readAll(dir.filePath(QStringLiteral("Lista2.txt"))),
            crlf({ "\t\tline input #nf1,s : .NomeTab1=s'\t\t\t\t1",
                "\t\tline input #nf1,s : .ABCDEFGHIJKLMNOPQRSTUVWX=s'3",
                "\t\tline input #nf1,s : .ABCDEFGHIJKLMNOPQRSTUVW=s'\t4",
                "\t\tline input #nf1,s : .Uno=s'\t\t\t\t\t\t5",
                "\t\tline input #nf1,s : .Due=s'\t\t\t\t\t\t6" }));
        QCOMPARE(readAll(out + QLatin1Char('S')),
            crlf({ "privatE SNomeTab1 as string", "privatE SABCDEFGHIJKLMNOPQRSTUVWX as string",
                "privatE SABCDEFGHIJKLMNOPQRSTUVW as string", "privatE SUno as string",
                "privatE SDue as string" }));

        const QByteArray properties = readAll(out);
        const QByteArray firstBlock = crlf({ "'**************\tNomeTab1\t****************",
            "puBlic propeRty let NomeTab1 (Byref Valore As string)", "\tSNomeTab1=valore",
            "end property", "", "publiC propertY get NomeTab1 () As string", "\tNomeTab1=SNomeTab1",
            "end property", "", "" });
        QVERIFY(properties.startsWith(firstBlock));
        QVERIFY(properties.endsWith(crlf({ "'**************\tDue\t****************",
            "puBlic propeRty let Due (Byref Valore As string)", "\tSDue=valore", "end property", "",
            "publiC propertY get Due () As string", "\tDue=SDue", "end property", "", "" })));
        // Five keys at ten lines a block, blank lines included.
        QCOMPARE(properties.count("\r\n"), 5 * 10);
    }

    void theSeventyOneKeysComeOutInOrder()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("Lista.var"));
        QVERIFY(writeAll(in, Stringhe::keys().join(QStringLiteral("\r\n")).toLatin1() + "\r\n"));
        ScriptedDialogs dialogs;
        QVERIFY(GenClassiIn(dir.path(), dialogs));

        // Splitting at LF leaves the CR on each line, which is why the endings compared below
        // include it.
        const QList<QByteArray> loader
            = readAll(dir.filePath(QStringLiteral("Lista2.txt"))).split('\n');
        const QByteArray properties = readAll(dir.filePath(QStringLiteral("Ogg.txt")));
        QCOMPARE(loader.size(), 72); // 71 lines and the empty rest after the last LF
        // Starting at -1 lets the first block sit at offset 0, while a block that is not found,
        // also -1, still fails the comparison.
        qsizetype lastBlock = -1;
        for (int i = 0; i < 71; ++i) {
            const QByteArray key = Stringhe::keys().at(i).toLatin1();
            QVERIFY(loader.at(i).startsWith("\t\tline input #nf1,s : ." + key + "=s'"));
            QVERIFY(loader.at(i).endsWith("\t" + QByteArray::number(i + 1) + "\r"));
            // The tabs on both sides keep a key from matching inside a longer one.
            const qsizetype block = properties.indexOf("'**************\t" + key + "\t");
            QVERIFY(block > lastBlock);
            lastBlock = block;
        }
    }

    // The rows follow the order in which the files are opened: input, properties, declarations,
    // loader. A failure leaves behind the outputs opened before it, so the last row expects two.
    void openFailures_data()
    {
        QTest::addColumn<QString>("failing"); // the output that cannot be opened, or the input
        QTest::addColumn<QStringList>("created");
        QTest::newRow("input") << QStringLiteral("Lista.var") << QStringList();
        QTest::newRow("property file") << QStringLiteral("Ogg.txt") << QStringList();
        QTest::newRow("declaration file")
            << QStringLiteral("Ogg.txtS") << QStringList({ QStringLiteral("Ogg.txt") });
        QTest::newRow("loader file") << QStringLiteral(
            "Lista2.txt") << QStringList({ QStringLiteral("Ogg.txt"), QStringLiteral("Ogg.txtS") });
    }
    void openFailures()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, created);
        QTemporaryDir dir;
        QDir d(dir.path());
        // In the input row the folder takes the list's own name, so no list is written.
        if (failing != QLatin1String("Lista.var"))
            QVERIFY(writeAll(d.filePath(QStringLiteral("Lista.var")), "NomeTab1\r\n"));
        // A folder in place of a file cannot be opened as one.
        QVERIFY(d.mkdir(failing));

        ScriptedDialogs dialogs;
        QVERIFY(!GenClassiIn(dir.path(), dialogs));
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.at(0).kind, QStringLiteral("message"));
        QCOMPARE(dialogs.shown.at(0).text,
            QStringLiteral("Impossibile lavorare con ")
                + QDir::toNativeSeparators(d.filePath(failing)));

        // The folder made above is not listed among the files, so what remains is what the
        // generator created.
        QStringList files = d.entryList(QDir::Files, QDir::Name);
        files.removeAll(QStringLiteral("Lista.var"));
        QCOMPARE(files, created);
        for (const QString &name : created)
            QCOMPARE(readAll(d.filePath(name)), QByteArray()); // opened, nothing written
    }

    void itemsEndAtCommasAndLineEnds()
    {
        // The empty item between two commas and the empty line are both kept as empty strings;
        // blanks and paired quotes are stripped, and a lone quote stays as it is.
        QCOMPARE(readKeyItems(
                     { QStringLiteral(" a , \"b\",,\t\"c d\" "), QString(), QStringLiteral("\"") }),
            QStringList({ "a", "b", "", "c d", "", "\"" }));
    }

    // Text without a number and values outside 16 bits give 0. A half goes to the even neighbour,
    // so 6.5 gives 6.
    void wrapTestWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("built-in text") << QStringLiteral("Text3") << 0;
        QTest::newRow("number") << QStringLiteral(" 40 ") << 40;
        QTest::newRow("negative") << QStringLiteral("-5") << -5;
        QTest::newRow("half to even") << QStringLiteral("6.5") << 6;
        QTest::newRow("16-bit top") << QStringLiteral("32767") << 32767;
        QTest::newRow("out of range") << QStringLiteral("32768") << 0;
        QTest::newRow("far below") << QStringLiteral("-99999") << 0;
    }
    void wrapTestWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        // The slot has the same name as the function under test; without the leading :: this would
        // name the slot.
        QCOMPARE(::wrapTestWidth(text), width);
    }

    // The blank stays at the end of the word before it, and the lines are parted by CR LF.
    void wrapTestAtBuiltInWidthPutsEachWordOnItsLine()
    {
        QCOMPARE(wrapTestOutput(QStringLiteral("aa bb cc"), QStringLiteral("Text3")),
            QStringLiteral("aa \r\nbb \r\ncc"));
    }
};

// No widget is created here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestGenClassi)
#include "tst_genclassi.moc"
