/*
 * Checks two text helpers with tables of inputs: FormattaStringa, which wraps text by inserting CR
 * LF breaks, and Hex, which writes a number in hexadecimal digits. Qt Test runs a test once for
 * each row filled in by its _data method, so the column names and types set there must match the
 * QFETCH lines. One wrap test compares the exact result, the other checks on longer text that
 * wrapping adds breaks and loses nothing. The tests share no state, so their order does not
 * matter.
 */
#include "base/texthelpers.h"

#include <QtTest>

class TestTextHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formattaStringa_data();
    void formattaStringa();
    void formattaStringaDropsNothing_data();
    void formattaStringaDropsNothing();
    void hex_data();
    void hex();
};

void TestTextHelpers::formattaStringa_data()
{
    QTest::addColumn<QString>("sIn");
    QTest::addColumn<int>("larg");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << "" << 55 << "";
    QTest::newRow("fits") << "Porta seriale non disponibile" << 55
                          << "Porta seriale non disponibile";
    QTest::newRow("blank after the mark starts the next line")
        << "Ciao. Come stai?" << 55 << "Ciao.\r\n Come stai?";
    // "aaaa bbbb " is ten characters with its last blank, so it fills the width exactly and cccc
    // starts the next line. The blank stays before the break.
    QTest::newRow("line reaches exactly the width")
        << "aaaa bbbb cccc" << 10 << "aaaa bbbb \r\ncccc";
    QTest::newRow("long word stands alone")
        << "ab abcdefghijkl cd" << 5 << "ab \r\nabcdefghijkl \r\ncd";
    QTest::newRow("long first word not split") << "abcdefghijkl" << 5 << "abcdefghijkl";
    QTest::newRow("point inside a number") << "1.5" << 55 << "1.\r\n5";
    QTest::newRow("three points") << "..." << 55 << ".\r\n.\r\n.";
    QTest::newRow("mark at the end adds nothing") << "Fine." << 55 << "Fine.";
    QTest::newRow("question and exclamation marks")
        << QStringLiteral("S\u00EC? No!") << 55 << QStringLiteral("S\u00EC?\r\n No!");
    // The word and its point are measured together: 5 characters of "aaaa " and 7 of "bbbbbb."
    // make 12, more than 8, so both move down.
    QTest::newRow("sentence word moves with its mark")
        << "aaaa bbbbbb. cc" << 8 << "aaaa \r\nbbbbbb.\r\n cc";
    QTest::newRow("input line break copied once") << "ab\r\ncd ef" << 4 << "ab\r\ncd \r\nef";
    // The lines hold 6 and 5 characters, so both fit. A count carried over the line break would
    // add a break in the second one.
    QTest::newRow("length counts from zero after a line break")
        << "aaa bb\r\ncc dd" << 6 << "aaa bb\r\ncc dd";
    QTest::newRow("line break at the end") << "ab\r\n" << 55 << "ab\r\n";
    // The point adds its own break and the input's break is copied after it, which leaves an empty
    // line.
    QTest::newRow("point then line break") << "Fine.\r\nAltro" << 55 << "Fine.\r\n\r\nAltro";
    // If CR started a new line, "cd ef" would be 5 characters and fit. The break before ef shows
    // that CR is counted like a letter.
    QTest::newRow("lone CR is a word character") << "ab\rcd ef" << 5 << "ab\rcd \r\nef";
    QTest::newRow("lone LF is a word character") << "ab\ncd ef" << 5 << "ab\ncd \r\nef";
    QTest::newRow("tab is a word character") << "ab\tcd ef" << 5 << "ab\tcd \r\nef";
    QTest::newRow("second blank is a word") << "a  b" << 2 << "a \r\n b";
    // No word fits in a width of 0 or less, yet the first word gets no break before it, so the
    // text does not begin with an empty line.
    QTest::newRow("width 0") << "a b c" << 0 << "a \r\nb \r\nc";
    QTest::newRow("negative width") << "a b c" << -5 << "a \r\nb \r\nc";
    QTest::newRow("description width")
        << "Numeri liberi per tutti gli utenti. Non richiedono codice" << 10000
        << "Numeri liberi per tutti gli utenti.\r\n Non richiedono codice";
}

void TestTextHelpers::formattaStringa()
{
    QFETCH(QString, sIn);
    QFETCH(int, larg);
    QFETCH(QString, expected);
    QCOMPARE(FormattaStringa(sIn, larg), expected);
}

void TestTextHelpers::formattaStringaDropsNothing_data()
{
    QTest::addColumn<QString>("sIn");
    QTest::addColumn<int>("larg");
    QTest::newRow("message") << "Impossibile aprire la porta seriale selezionata. "
                                "Verificare che non sia usata da un altro programma!  Riprovare?"
                             << 20;
    QTest::newRow("blanks and marks") << "  a . b ?? c !\r\n d\r\n\r\n" << 3;
}

// Removing every line break the wrap added gives the input back.
void TestTextHelpers::formattaStringaDropsNothing()
{
    QFETCH(QString, sIn);
    QFETCH(int, larg);
    // Breaks already in the input are taken out here as well, because the output does not tell
    // them from the added ones.
    const QStringList in = sIn.split(QStringLiteral("\r\n"));
    QString out = FormattaStringa(sIn, larg);
    out.remove(QStringLiteral("\r\n"));
    QCOMPARE(out, in.join(QString()));
}

void TestTextHelpers::hex_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<int>("q");
    QTest::addColumn<QString>("expected");

    // The casts to qint64 are needed: Qt Test stops on a value whose type differs from that of its
    // column.
    QTest::newRow("byte") << qint64(0x5A) << 2 << "5A";
    QTest::newRow("zero") << qint64(0) << 2 << "00";
    QTest::newRow("padded") << qint64(10) << 2 << "0A";
    QTest::newRow("longer than Q not cut") << qint64(0x1234) << 2 << "1234";
    QTest::newRow("Q 0") << qint64(7) << 0 << "7";
    QTest::newRow("upper case") << qint64(0xABCDEF) << 8 << "00ABCDEF";
    QTest::newRow("255") << qint64(255) << 2 << "FF";
    // Zero gives no digit of its own, only padding up to q: "00" for 2, nothing for 0.
    QTest::newRow("zero with Q 0") << qint64(0) << 0 << "";
    QTest::newRow("negative gives the zeros") << qint64(-1) << 2 << "00";
    QTest::newRow("negative Q") << qint64(15) << -1 << "F";
}

void TestTextHelpers::hex()
{
    QFETCH(qint64, a);
    QFETCH(int, q);
    QFETCH(QString, expected);
    QCOMPARE(Hex(a, q), expected);
}

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
