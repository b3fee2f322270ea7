/*
 * Tests the tables of names and dialling numbers and the 512-byte image built from an entry. A
 * byte of the image carries one nibble of each list, list 1 in the low half and list 2 in the high
 * half, and a number is stored as its length followed by the codes of its symbols. The image tests
 * set the rows, call CreaTabUte and only then read TabUte. Other tests cover the symbol checks,
 * deleting a row, the search for numbers that cannot be stored and the texts shown to the user.
 */
#include "lang/stringhe.h"
#include "rights/dialsymbols.h"
#include "rights/rightstables.h"
#include "rights/rightstexts.h"

#include <QtTest>

namespace {

// The given bytes (hex, blanks ignored) followed by zeros up to 512.
QByteArray imageOf(const char *hexPrefix)
{
    // fromHex skips the blanks between the pairs. The prefix must not exceed 512 bytes, or the
    // count of zeros to append would turn negative.
    QByteArray b = QByteArray::fromHex(hexPrefix);
    b.append(QByteArray(RightsTables::DimImmagine - b.size(), '\0'));
    return b;
}

// Differs from the default texts, so a test can see that names come from the object passed in.
Stringhe italianNames()
{
    Stringhe s;
    s.setNomeChiunque(QStringLiteral("Chiunque"));
    s.setNomeUtente(QStringLiteral("Utente"));
    s.setNomeLiberi(QStringLiteral("Liberi"));
    return s;
}

void fillList(RightsTables &t, int voce, int lista, const QStringList &rows)
{
    // Writes all 64 rows, so numbers already in the list cannot slip into an expected image.
    for (int r = 1; r <= RightsTables::NumRighe; ++r)
        t.setDirittiUtente(voce, lista, r, r <= rows.size() ? rows[r - 1] : QString());
}

QStringList listOf(const RightsTables &t, int voce, int lista)
{
    QStringList out;
    for (int r = 1; r <= RightsTables::NumRighe; ++r)
        out.append(t.DirittiUtente(voce, lista, r));
    return out;
}

// With the default prefix, 3 gives "11", "12", "13". No two rows are equal, so a shift by one row
// shows.
QStringList numbered(int count, const QString &prefix = QStringLiteral("1"))
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out.append(prefix + QString::number(i));
    return out;
}

} // namespace

class TestRightsTables : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void impostaNumUtenti();
    void impostaNumUtentiDropsEverything();
    void deDTMF_data();
    void deDTMF();
    void valido_data();
    void valido();
    void checkNumber_data();
    void checkNumber();
    void image_data();
    void image();
    void fullListFitsExactly();
    void overflowLosesTheTail();
    void eliminaElemento_data();
    void eliminaElemento();
    void imageProblems();
    void texts();
};

void TestRightsTables::impostaNumUtenti()
{
    RightsTables t;
    // Set beforehand to see that sizing the tables clears it.
    t.setNomiDaFile(true);
    t.ImpostaNumUtenti(8, italianNames());

    QCOMPARE(t.NumUtenti(), quint8(8));
    QCOMPARE(t.NumVoci(), quint8(9));
    QCOMPARE(t.NomiUtenti(0), QStringLiteral("Chiunque"));
    for (int i = 1; i <= 7; ++i)
        QCOMPARE(t.NomiUtenti(i), QStringLiteral("Utente ") + QString::number(i));
    QCOMPARE(t.NomiUtenti(8), QStringLiteral("Liberi"));
    QVERIFY(!t.NomiDaFile());

    // Row 4 is compared as well, to show that the default numbers end after three.
    QCOMPARE(listOf(t, 8, 1).mid(0, 4),
        QStringList({ QStringLiteral("11"), QStringLiteral("800"), QStringLiteral("803"), {} }));
    // Counts the filled rows of both lists over all nine entries; a total of 3 means that nothing
    // but entry 8 starts with numbers.
    int filled = 0;
    for (int e = 0; e <= 8; ++e)
        for (int l = 1; l <= 2; ++l)
            for (const QString &s : listOf(t, e, l))
                filled += !s.isEmpty();
    QCOMPARE(filled, 3);

    // The role follows from the position: first entry, last entry, or a user in between.
    QCOMPARE(t.ruolo(0), RightsTables::Ruolo::Chiunque);
    QCOMPARE(t.ruolo(4), RightsTables::Ruolo::Utente);
    QCOMPARE(t.ruolo(8), RightsTables::Ruolo::Liberi);
}

// A new size keeps nothing. Entry 8 shows it best: it was the last entry and is now an ordinary
// user, so its name and numbers go, while entry 16 gets the defaults without the added "112".
void TestRightsTables::impostaNumUtentiDropsEverything()
{
    RightsTables t;
    t.ImpostaNumUtenti(8, italianNames());
    t.setNomeUtente(3, QStringLiteral("Mario"));
    t.setDirittiUtente(3, 2, 1, QStringLiteral("1055"));
    t.setDirittiUtente(8, 1, 4, QStringLiteral("112"));
    t.setNomiDaFile(true);

    t.ImpostaNumUtenti(16, italianNames());
    QCOMPARE(t.NumVoci(), quint8(17));
    QCOMPARE(t.NomiUtenti(3), QStringLiteral("Utente 3"));
    QCOMPARE(t.NomiUtenti(8), QStringLiteral("Utente 8"));
    QCOMPARE(t.NomiUtenti(16), QStringLiteral("Liberi"));
    QVERIFY(t.DirittiUtente(3, 2, 1).isEmpty());
    QVERIFY(t.DirittiUtente(8, 1, 1).isEmpty());
    QCOMPARE(t.DirittiUtente(16, 1, 3), QStringLiteral("803"));
    QVERIFY(t.DirittiUtente(16, 1, 4).isEmpty());
    QVERIFY(!t.NomiDaFile());
    // Out of range reads as empty and writes nothing.
    t.setDirittiUtente(3, 1, 65, QStringLiteral("1"));
    t.setDirittiUtente(3, 3, 1, QStringLiteral("1"));
    t.setNomeUtente(17, QStringLiteral("x"));
    // Row 65 and entry 17 are each one past the end, as there are 64 rows and entries 0 to 16.
    QVERIFY(t.DirittiUtente(3, 1, 65).isEmpty());
    QVERIFY(t.NomiUtenti(17).isEmpty());
}

// Code 0 is both the digit 0 and the answer for an unknown symbol, so the code alone cannot reveal
// a bad one; Valido has to be asked.
void TestRightsTables::deDTMF_data()
{
    QTest::addColumn<QString>("c");
    QTest::addColumn<int>("code");
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("5") << "5" << 5;
    QTest::newRow("9") << "9" << 9;
    QTest::newRow("*") << "*" << 11;
    QTest::newRow("#") << "#" << 12;
    QTest::newRow("A") << "A" << 13;
    QTest::newRow("B") << "B" << 14;
    // 15 is the highest code, and also the most a nibble can hold.
    QTest::newRow("C") << "C" << 15;
    QTest::newRow("D") << "D" << 0;
    QTest::newRow("a") << "a" << 0;
    QTest::newRow("minus") << "-" << 0;
    QTest::newRow("empty") << "" << 0;
    // As text, "12" sorts between "0" and "9" and gives its first digit, while "9A" in the next
    // row sorts after "9" and gives 0.
    QTest::newRow("two digits compare as text") << "12" << 1;
    QTest::newRow("above 9 as text") << "9A" << 0;
}

void TestRightsTables::deDTMF()
{
    QFETCH(QString, c);
    QFETCH(int, code);
    QCOMPARE(int(DeDTMF(c)), code);
    // The overload for a single character must agree, but it can only be tried on strings of
    // length 1.
    if (c.size() == 1)
        QCOMPARE(int(DeDTMF(c.at(0))), code);
}

// Only the first symbol is looked at, so this does not vouch for a whole number; checkNumber does
// that.
void TestRightsTables::valido_data()
{
    QTest::addColumn<QString>("c");
    QTest::addColumn<bool>("ok");
    QTest::newRow("12: only the first counts") << "12" << true;
    QTest::newRow("0") << "0" << true;
    QTest::newRow("#") << "#" << true;
    QTest::newRow("C then junk") << "Cx" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("lower-case a") << "a" << false;
    QTest::newRow("D") << "D" << false;
    QTest::newRow("minus") << "-" << false;
    QTest::newRow("blank") << " " << false;
}

void TestRightsTables::valido()
{
    QFETCH(QString, c);
    QFETCH(bool, ok);
    QCOMPARE(Valido(c), ok);
}

void TestRightsTables::checkNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("problem");
    QTest::newRow("0039") << "0039" << int(NumberProblem::None);
    QTest::newRow("empty") << "" << int(NumberProblem::None);
    // The longest number allowed, as its length has to fit into one nibble.
    QTest::newRow("15 symbols") << "*#ABC0123456789" << int(NumberProblem::None);
    QTest::newRow("16 symbols") << "0123456789012345" << int(NumberProblem::TooLong);
    QTest::newRow("blank inside") << "00 39" << int(NumberProblem::NotADialSymbol);
    QTest::newRow("D") << "12D" << int(NumberProblem::NotADialSymbol);
    // With both problems present, the bad symbol is reported and not the length.
    QTest::newRow("long and bad") << "0123456789012345x" << int(NumberProblem::NotADialSymbol);
}

void TestRightsTables::checkNumber()
{
    QFETCH(QString, number);
    QFETCH(int, problem);
    // The :: is needed because inside this class the plain name means the test method.
    QCOMPARE(int(::checkNumber(number)), problem);
}

void TestRightsTables::image_data()
{
    QTest::addColumn<QStringList>("list1");
    QTest::addColumn<QStringList>("list2");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("free1");
    QTest::addColumn<int>("free2");

    // The low halves read 2 0 2 and 3 C 2 1 for "02" and "#21", the high halves 4 1 0 5 5 for
    // "1055". That leaves 505 and 507 nibbles free.
    QTest::newRow("worked example") << QStringList { "02", "#21" } << QStringList { "1055" }
                                    << imageOf("42 10 02 53 5C 02 01") << 512 - 3 - 4 << 512 - 5;
    // Each number costs one nibble more than it has symbols: 3 + 4 + 4 = 11.
    QTest::newRow("default free numbers")
        << QStringList { "11", "800", "803" } << QStringList {}
        << imageOf("02 01 01 03 08 00 00 03 08 00 03") << 512 - 11 << 512;
    QTest::newRow("all empty") << QStringList {} << QStringList {} << imageOf("") << 512 << 512;
    // The empty row puts a length of 0 between the two numbers in the image, but the free count
    // takes off only the numbers themselves, 3 and 2. That is also why an empty list counts as 512
    // free.
    QTest::newRow("empty row between numbers")
        << QStringList { "12", "", "3" } << QStringList {} << imageOf("02 01 02 00 01 03")
        << 512 - 3 - 2 << 512;
    // "0" in list 2 has length 1 and code 0, so its only trace is the high half of the first byte,
    // 15 instead of 05.
    QTest::newRow("symbols and letters") << QStringList { "*#ABC" } << QStringList { "0" }
                                         << imageOf("15 0B 0C 0D 0E 0F") << 512 - 6 << 512 - 2;
    // 16 does not fit in four bits and leaves 0, yet all 16 symbols still follow, which makes 17
    // nibbles.
    QTest::newRow("16 symbols: length nibble wraps to 0")
        << QStringList { "1234567890123456" } << QStringList {}
        << imageOf("00 01 02 03 04 05 06 07 08 09 00 01 02 03 04 05 06") << 512 - 17 << 512;
}

void TestRightsTables::image()
{
    QFETCH(QStringList, list1);
    QFETCH(QStringList, list2);
    QFETCH(QByteArray, expected);
    QFETCH(int, free1);
    QFETCH(int, free2);

    RightsTables t;
    t.ImpostaNumUtenti(8, Stringhe());
    fillList(t, 3, 1, list1);
    fillList(t, 3, 2, list2);
    t.CreaTabUte();
    // Compared as hex text so that a failure prints readable bytes.
    QCOMPARE(t.TabUte(3).toHex(' '), expected.toHex(' '));
    QCOMPARE(t.spazioLibero(3, 1), free1);
    QCOMPARE(t.spazioLibero(3, 2), free2);
    // The other entries are built too.
    QCOMPARE(t.TabUte(8).toHex(' '), imageOf("02 01 01 03 08 00 00 03 08 00 03").toHex(' '));
    QCOMPARE(t.TabUte(0), imageOf(""));
}

// 64 numbers of 7 symbols take 8 nibbles each, exactly 512. A list that ends on the last nibble
// must still count as fitting.
void TestRightsTables::fullListFitsExactly()
{
    RightsTables t;
    QStringList rows;
    for (int i = 0; i < 64; ++i)
        rows.append(QStringLiteral("1234567"));
    fillList(t, 2, 2, rows);
    t.CreaTabUte();
    const QByteArray img = t.TabUte(2);
    QCOMPARE(img.size(), 512);
    for (int j = 0; j < 512; ++j) {
        // Each group of 8 bytes is the length 7 and then the symbols 1 to 7. Times 16 because list
        // 2 is in the high half, above an empty list 1.
        const int expectedNibble = (j % 8 == 0) ? 7 : j % 8;
        QCOMPARE(int(quint8(img[j])), expectedNibble * 16);
    }
    QCOMPARE(t.spazioLibero(2, 2), 0);
    QCOMPARE(t.spazioLibero(2, 1), 512);
    QVERIFY(!t.findImageProblem());
}

void TestRightsTables::overflowLosesTheTail()
{
    // 56 numbers of 7 symbols and 8 of 8 symbols: 448 + 72 = 520 nibbles.
    RightsTables t;
    QStringList rows;
    for (int i = 0; i < 56; ++i)
        rows.append(QStringLiteral("1234567"));
    for (int i = 0; i < 8; ++i)
        rows.append(QStringLiteral("ABC#*123"));
    fillList(t, 0, 1, rows);
    t.CreaTabUte();
    // List 2 is empty here, so the value of a byte is the nibble of list 1.
    const QByteArray img = t.TabUte(0);
    QCOMPARE(img.size(), 512);
    QCOMPARE(int(quint8(img[447])), 7); // the last 7-symbol number ends at nibble 447
    QCOMPARE(int(quint8(img[448])), 8); // length of the first 8-symbol number
    QCOMPARE(int(quint8(img[449])), 13); // its "A"
    // A number of 8 symbols takes 9 nibbles, and 448 + 7 * 9 = 511 is where the eighth one starts.
    QCOMPARE(int(quint8(img[510])), 3); // the 7th number ends at nibble 510
    QCOMPARE(int(quint8(img[511])), 8); // only the last one's length made it in
    // Negative by the number of nibbles that found no room, 512 - 520.
    QCOMPARE(t.spazioLibero(0, 1), -8);

    const auto problem = t.findImageProblem();
    QVERIFY(problem);
    QCOMPARE(problem->kind, RightsTables::ImageProblem::Kind::ListTooLong);
    QCOMPARE(problem->voce, 0);
    QCOMPARE(problem->lista, 1);
    // Row 0 means the list as a whole, since real rows start at 1.
    QCOMPARE(problem->riga, 0);
    QCOMPARE(problem->nibbles, 520);
}

void TestRightsTables::eliminaElemento_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("after");

    const QStringList full = numbered(64);
    QStringList fullWithout10 = full;
    // Index 9 is row 10, as rows count from 1.
    fullWithout10.removeAt(9);
    QStringList fullWithout64 = full;
    fullWithout64.removeLast();

    QTest::newRow("middle of three")
        << QStringList { "1", "2", "3" } << 2 << QStringList { "1", "3" };
    QTest::newRow("the only one") << QStringList { "1" } << 1 << QStringList {};
    // Deleting an empty row changes nothing.
    QTest::newRow("empty row") << QStringList { "1", "2", "3" } << 5
                               << QStringList { "1", "2", "3" };
    QTest::newRow("row 10 of a full list") << full << 10 << fullWithout10;
    QTest::newRow("row 64 of a full list") << full << 64 << fullWithout64;
    // Row 64 moves up to 63 and leaves 64 empty. The parentheses keep the appended number inside
    // the list; without them it would be passed on as a further test value.
    QTest::newRow("row 63 of a full list") << full << 63 << (fullWithout64.mid(0, 62) << full[63]);
}

void TestRightsTables::eliminaElemento()
{
    QFETCH(QStringList, before);
    QFETCH(int, row);
    QFETCH(QStringList, after);

    RightsTables t;
    fillList(t, 1, 2, before);
    // A number in the other list of the same entry, which the deletion must not touch.
    fillList(t, 1, 1, { QStringLiteral("99") });
    t.EliminaElemento(1, 2, row);
    QStringList expected = after;
    while (expected.size() < 64)
        expected.append(QString());
    QCOMPARE(listOf(t, 1, 2), expected);
    QCOMPARE(t.DirittiUtente(1, 1, 1), QStringLiteral("99"));
}

void TestRightsTables::imageProblems()
{
    RightsTables t;
    t.ImpostaNumUtenti(8, Stringhe());
    QVERIFY(!t.findImageProblem());

    t.setDirittiUtente(2, 2, 1, QStringLiteral("12a"));
    // Entered second but in an earlier entry, so it must be the one reported first.
    t.setDirittiUtente(1, 1, 3, QStringLiteral("0123456789012345"));
    auto p = t.findImageProblem();
    QVERIFY(p);
    QCOMPARE(p->kind, RightsTables::ImageProblem::Kind::TooLong);
    QCOMPARE(p->voce, 1);
    QCOMPARE(p->lista, 1);
    QCOMPARE(p->riga, 3);

    // With the first bad row cleared, the search moves on to the next: it reports one problem at a
    // time.
    t.setDirittiUtente(1, 1, 3, QString());
    p = t.findImageProblem();
    QVERIFY(p);
    QCOMPARE(p->kind, RightsTables::ImageProblem::Kind::NotADialSymbol);
    QCOMPARE(p->voce, 2);
    QCOMPARE(p->lista, 2);
    QCOMPARE(p->riga, 1);
}

void TestRightsTables::texts()
{
    QCOMPARE(RightsTexts::titoloFinestra(16, QStringLiteral("utenti")),
        QStringLiteral("Orvessa - Software controllo Vocard v2.0  (16 utenti)"));
    QCOMPARE(RightsTexts::voceLista(3, QStringLiteral("Utente 3")), QStringLiteral("(3) Utente 3"));

    RightsTables t;
    t.ImpostaNumUtenti(8, Stringhe());
    fillList(t, 3, 1, { "02", "#21" });
    fillList(t, 3, 2, { "1055" });
    t.CreaTabUte();
    // Lines are joined by CRLF with none after the last, otherwise the split would give 33 pieces.
    const QStringList lines
        = RightsTexts::vistaEsadecimale(t.TabUte(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 32);
    // 16 bytes to a line, each followed by a blank, the last one too.
    QCOMPARE(lines[0], QStringLiteral("42 10 02 53 5C 02 01 00 00 00 00 00 00 00 00 00 "));
    for (int i = 1; i < 32; ++i)
        QCOMPARE(lines[i], QStringLiteral("00 ").repeated(16));
}

// Tables and texts need no window, so this runs without a GUI application.
QTEST_GUILESS_MAIN(TestRightsTables)
#include "tst_rightstables.moc"
