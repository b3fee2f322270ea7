/*
 * Builds device frames by hand and checks what RecordDecoder makes of them: the tab-separated
 * export line, the fields of a call and the running calendar. The decoder works on the caller's
 * year variable and keeps the month of the last dated call, so the order in which frames are
 * decoded decides their years. The remaining tests cover the pieces around it: month lengths, the
 * export's header and file names, and the choice of the first year for a whole register.
 */
#include "lang/stringhe.h"
#include "record/devicedate.h"
#include "record/recorddecoder.h"
#include "record/registeryears.h"
#include "register/exportwriter.h"

#include <QTest>

namespace {

// A 17-byte frame: user, digit count, the four counted-down date bytes, the ten
// digit bytes, and the check byte that makes the whole frame exclusive-or to 0.
QByteArray frame(int user, int count, int day, int month, int hour, int minute,
    const QByteArray &digitBytes = {})
{
    // The arguments are raw device values, not calendar ones. Month counts down from 13, hour from
    // 24, minute from 60 and day from the month's length plus one, so in March the bytes 31, 10,
    // 24, 60 mean 1 March, 00:00.
    QByteArray f(17, '\0');
    const int head[] = { user, count, day, month, hour, minute };
    for (int i = 0; i < 6; ++i)
        f[i] = char(head[i]);
    // At most ten bytes are copied, so bytes 0 to 5 and the check byte cannot be overwritten;
    // digit bytes not given stay 0.
    for (int i = 0; i < qMin(10, int(digitBytes.size())); ++i)
        f[6 + i] = digitBytes.at(i);
    // The check is taken over the first 16 bytes, so it must come after all of them are filled in.
    char check = 0;
    for (int i = 0; i < 16; ++i)
        check ^= f.at(i);
    f[16] = check;
    return f;
}

// A record of the given calendar month (1..12) on day 1 at 10:30, user 1, no digits.
QByteArray monthRecord(int month, int daysInMonth)
{
    // A day byte equal to the month's length gives day 1 (31 - 31 + 1), and 14 and 30 give 24 - 14
    // = 10 and 60 - 30 = 30. The length has to suit the year the decoder has reached, or February
    // comes out a day off.
    return frame(1, 0, daysInMonth, 13 - month, 14, 30);
}

// Stands for an empty result, so that one text column can expect either a line or no line.
const QString kNone = QStringLiteral("<none>");

} // namespace

// Decoders are local to the slots that use them, so neither slots nor table rows depend on what
// ran before.
class TestRecordDecoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs a slot once for each row its _data partner adds; decodedCall and
    // headerFromStringhe have no table and run once.
    void workedExample_data();
    void workedExample();
    void singleRecord_data();
    void singleRecord();
    void decodedCall();
    void calendarAcrossRecords_data();
    void calendarAcrossRecords();
    void giorniMese_data();
    void giorniMese();
    void headerFromStringhe();
    void dumpPath_data();
    void dumpPath();
    void fittingStartYear_data();
    void fittingStartYear();
};

void TestRecordDecoder::workedExample_data()
{
    QTest::addColumn<int>("anno");
    QTest::addColumn<QString>("line");
    // Month byte 0x0B is 13 - 11 = 2, hour 24 - 7 = 17 and minute 60 - 18 = 42. Only the day
    // depends on the year: day byte 2 is 29 - 2 + 1 = 28 in a leap February and 28 - 2 + 1 = 27
    // otherwise. The first digit is stored as nibble A and reads as 0.
    QTest::newRow("2008, leap") << 2008 << QStringLiteral("3\t7\t28\t2\t17\t42\t\"0612345\"");
    QTest::newRow("2009") << 2009 << QStringLiteral("3\t7\t27\t2\t17\t42\t\"0612345\"");
}

void TestRecordDecoder::workedExample()
{
    QFETCH(int, anno);
    QFETCH(QString, line);

    // The exclusive-or below proves that the literal is a whole frame with a matching check byte
    // before the decoder sees it.
    const QByteArray bytes = QByteArray::fromHex("0307020B0712A6123450000000000000C8");
    char x = 0;
    for (char c : bytes)
        x ^= c;
    QCOMPARE(x, char(0));

    qint16 annoDati = qint16(anno);
    RecordDecoder decoder(annoDati);
    // With January as the previous month, February is no step backward, so the year must stay as
    // given and only the month moves to 2.
    decoder.setMesePrec(1);
    QCOMPARE(decoder.decode(bytes), std::optional<QString>(line));
    QCOMPARE(annoDati, qint16(anno));
    QCOMPARE(decoder.MesePrec(), quint8(2));
}

void TestRecordDecoder::singleRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");

    // Calendar from AnnoDati 2010, MesePrec 0: March 2010 has 31 days.
    QTest::newRow("month byte 0: month 13") << frame(5, 2, 1, 0, 1, 1, QByteArray::fromHex("12"))
                                            << QStringLiteral("5\t2\t---\t---\t---\t---\t\"12\"");
    // 13 - 13 = 0 is no month, so all four date fields become dashes while user, count and digits
    // are kept. The count of 3 reads one nibble past B and C, and that 0 nibble is a digit 0.
    QTest::newRow("month byte 13: month 0") << frame(5, 3, 1, 13, 1, 1, QByteArray::fromHex("BC"))
                                            << QStringLiteral("5\t3\t---\t---\t---\t---\t\"*#0\"");
    // The highest regular values count down to the lowest date: 31 - 31 + 1 = 1, 24 - 24 = 0 and
    // 60 - 60 = 0. User 0 is an ordinary user here.
    QTest::newRow("no digits") << frame(0, 0, 31, 10, 24, 60)
                               << QStringLiteral("0\t0\t1\t3\t0\t0\t\"\"");
    // Bytes of 1 are the other end: day 31, hour 23, minute 59. Nibble D reads as the letter A.
    QTest::newRow("last day, 23:59") << frame(2, 1, 1, 10, 1, 1, QByteArray::fromHex("D0"))
                                     << QStringLiteral("2\t1\t31\t3\t23\t59\t\"A\"");
    // No field but the month is range-checked.
    QTest::newRow("day byte 0") << frame(1, 0, 0, 10, 0, 61)
                                << QStringLiteral("1\t0\t32\t3\t24\t-1\t\"\"");
    // The bytes count as unsigned while the results are signed: 31 - 255 + 1 = -223, 24 - 255 =
    // -231 and 60 - 255 = -195. Reading 255 as -1 would give day 33.
    QTest::newRow("day byte 255") << frame(1, 0, 255, 10, 255, 255)
                                  << QStringLiteral("1\t0\t-223\t3\t-231\t-195\t\"\"");
    // Two digits to a byte, high nibble first, fill the ten bytes exactly. Nibbles 0 and A both
    // read as 0, B and C as * and #, D to F as A to C.
    QTest::newRow("20 digits fill bytes 6..15")
        << frame(9, 20, 1, 10, 1, 1, QByteArray::fromHex("0123456789ABCDEF0123"))
        << QStringLiteral("9\t20\t31\t3\t23\t59\t\"01234567890*#ABC0123\"");
    // The 21st digit is the high nibble of byte 0, the 22nd its low nibble.
    QTest::newRow("21 digits wrap to byte 0")
        << frame(0x93, 21, 1, 10, 1, 1, QByteArray::fromHex("11111111111111111111"))
        << QStringLiteral("147\t21\t31\t3\t23\t59\t\"111111111111111111119\"");
    // Byte 0 is 0x93, so it serves twice: as user 147 and as the digits 9 and 3 at the end.
    QTest::newRow("22 digits") << frame(
        0x93, 22, 1, 10, 1, 1, QByteArray::fromHex("11111111111111111111"))
                               << QStringLiteral(
                                      "147\t22\t31\t3\t23\t59\t\"1111111111111111111193\"");
    // User 255 alone marks the record as empty, although its month and digits are readable.
    QTest::newRow("empty record") << frame(255, 7, 2, 11, 7, 18, QByteArray::fromHex("A6123450"))
                                  << kNone;
    QTest::newRow("short frame") << QByteArray::fromHex("03070202") << kNone;
}

void TestRecordDecoder::singleRecord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);

    // Year and previous month start afresh in each row, so no row can shift the next one's
    // calendar.
    qint16 annoDati = 2010;
    RecordDecoder decoder(annoDati);
    QCOMPARE(decoder.decode(bytes).value_or(kNone), line);
}

// The call the archive takes: its fields, and why a frame holds none.
void TestRecordDecoder::decodedCall()
{
    qint16 annoDati = 2010;
    RecordDecoder decoder(annoDati);

    QCOMPARE(decoder.decodeCall(QByteArray::fromHex("03070202")).kind, DecodedCall::Kind::Short);
    // Month byte 11 would be February, so a previous month still at 0 below shows that an empty
    // record leaves the calendar alone.
    const DecodedCall empty = decoder.decodeCall(frame(255, 7, 2, 11, 7, 18));
    QCOMPARE(empty.kind, DecodedCall::Kind::Empty);
    QCOMPARE(decoder.MesePrec(), quint8(0));

    const DecodedCall undated
        = decoder.decodeCall(frame(5, 2, 1, 0, 1, 1, QByteArray::fromHex("12")));
    QVERIFY(undated.isCall() && !undated.dated);
    QCOMPARE(undated.user, 5);
    QCOMPARE(undated.digits, QStringLiteral("12"));

    // December, then March: the year moves on, as in the export.
    decoder.decodeCall(monthRecord(12, 31));
    // December left the previous month at 12 and the year at 2010; month 3 is lower, so this call
    // belongs to 2011.
    const DecodedCall dated
        = decoder.decodeCall(frame(2, 1, 1, 10, 1, 1, QByteArray::fromHex("D0")));
    QVERIFY(dated.isCall() && dated.dated);
    QCOMPARE(QList<int>({ dated.year, dated.month, dated.day, dated.hour, dated.minute }),
        QList<int>({ 2011, 3, 31, 23, 59 }));
    // The export line carries no year, so the turn to 2011 can be seen only in the decoded fields.
    QCOMPARE(RecordDecoder::exportLine(dated), QStringLiteral("2\t1\t31\t3\t23\t59\t\"A\""));
}

void TestRecordDecoder::calendarAcrossRecords_data()
{
    QTest::addColumn<int>("anno");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("lines");
    // Years and previous months are those standing after the frame at the same index, so the lists
    // must be as long as the list of frames.
    QTest::addColumn<QList<int>>("years");
    QTest::addColumn<QList<int>>("mesiPrec");

    // The day byte of February is 28 for every record: 1 February in 2007's
    // 28-day month, 2 February in a leap year.
    const QByteArray feb = frame(1, 0, 28, 11, 14, 30);
    // The first January is below December and moves 2007 to 2008; the second equals the month
    // before and moves nothing. February then has 29 days, and day byte 28 gives 29 - 28 + 1 = 2.
    QTest::newRow("11, 12, 1, 1, 2 from 2007")
        << 2007
        << QList<QByteArray> { monthRecord(11, 30), monthRecord(12, 31), monthRecord(1, 31),
               monthRecord(1, 31), feb }
        << QStringList { QStringLiteral("1\t0\t1\t11\t10\t30\t\"\""),
               QStringLiteral("1\t0\t1\t12\t10\t30\t\"\""),
               QStringLiteral("1\t0\t1\t1\t10\t30\t\"\""),
               QStringLiteral("1\t0\t1\t1\t10\t30\t\"\""),
               QStringLiteral("1\t0\t2\t2\t10\t30\t\"\"") }
        << QList<int> { 2007, 2007, 2008, 2008, 2008 } << QList<int> { 11, 12, 1, 1, 2 };

    // The empty record's month byte 12 would read as January. Were it counted, the year would
    // already turn there instead of at the real January.
    QTest::newRow("empty record keeps December")
        << 2007
        << QList<QByteArray> { monthRecord(12, 31), frame(255, 0, 31, 12, 1, 1),
               monthRecord(1, 31) }
        << QStringList { QStringLiteral("1\t0\t1\t12\t10\t30\t\"\""), kNone,
               QStringLiteral("1\t0\t1\t1\t10\t30\t\"\"") }
        << QList<int> { 2007, 2007, 2008 } << QList<int> { 12, 12, 1 };

    // Months 0 and 13 must neither turn the year nor replace December. If 0 were remembered, the
    // January after it would be no step backward and would stay in 2007.
    QTest::newRow("out-of-range months leave the calendar")
        << 2007
        << QList<QByteArray> { monthRecord(12, 31), frame(1, 0, 1, 13, 1, 1),
               frame(1, 0, 1, 0, 1, 1), monthRecord(1, 31) }
        << QStringList { QStringLiteral("1\t0\t1\t12\t10\t30\t\"\""),
               QStringLiteral("1\t0\t---\t---\t---\t---\t\"\""),
               QStringLiteral("1\t0\t---\t---\t---\t---\t\"\""),
               QStringLiteral("1\t0\t1\t1\t10\t30\t\"\"") }
        << QList<int> { 2007, 2007, 2007, 2008 } << QList<int> { 12, 12, 12, 1 };

    // Each backward step is a new year, however many months it jumps.
    QTest::newRow("two turns of the year")
        << 1998
        << QList<QByteArray> { monthRecord(6, 30), monthRecord(3, 31), feb,
               frame(1, 0, 28, 11, 14, 30) }
        << QStringList { QStringLiteral("1\t0\t1\t6\t10\t30\t\"\""),
               QStringLiteral("1\t0\t1\t3\t10\t30\t\"\""),
               QStringLiteral("1\t0\t2\t2\t10\t30\t\"\""),
               QStringLiteral("1\t0\t2\t2\t10\t30\t\"\"") }
        << QList<int> { 1998, 1999, 2000, 2000 } << QList<int> { 6, 3, 2, 2 };
}

void TestRecordDecoder::calendarAcrossRecords()
{
    QFETCH(int, anno);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, years);
    QFETCH(QList<int>, mesiPrec);

    qint16 annoDati = qint16(anno);
    RecordDecoder decoder(annoDati);
    for (int i = 0; i < frames.size(); ++i) {
        // Decoding comes first because it updates both annoDati and the previous month, which the
        // next two checks read.
        QCOMPARE(decoder.decode(frames.at(i)).value_or(kNone), lines.at(i));
        QCOMPARE(int(annoDati), years.at(i));
        QCOMPARE(int(decoder.MesePrec()), mesiPrec.at(i));
    }
}

void TestRecordDecoder::giorniMese_data()
{
    QTest::addColumn<int>("mese");
    QTest::addColumn<int>("anno");
    QTest::addColumn<int>("giorni");
    // Century years are leap years only when 400 divides them: 2000 has a 29 February, 1900 and
    // 2100 do not.
    QTest::newRow("Feb 1900") << 2 << 1900 << 28;
    QTest::newRow("Feb 2000") << 2 << 2000 << 29;
    QTest::newRow("Feb 2100") << 2 << 2100 << 28;
    QTest::newRow("Feb 2012") << 2 << 2012 << 29;
    QTest::newRow("Feb 2011") << 2 << 2011 << 28;
    QTest::newRow("Jan") << 1 << 2011 << 31;
    QTest::newRow("Apr") << 4 << 2012 << 30;
    QTest::newRow("Nov") << 11 << 2012 << 30;
    QTest::newRow("Dec") << 12 << 2012 << 31;
    // Month 0 gives 31 just like a real month, while months above 12 give 0, so the result cannot
    // tell a caller whether the month was valid.
    QTest::newRow("month 0") << 0 << 2012 << 31;
    QTest::newRow("month 13") << 13 << 2012 << 0;
    QTest::newRow("month 255") << 255 << 2000 << 0;
}

void TestRecordDecoder::giorniMese()
{
    QFETCH(int, mese);
    QFETCH(int, anno);
    QFETCH(int, giorni);
    QCOMPARE(int(GiorniMese(quint8(mese), qint16(anno))), giorni);
}

void TestRecordDecoder::headerFromStringhe()
{
    Stringhe s;
    s.setUtenteTab(QStringLiteral("Utente"));
    s.setCifreTab(QStringLiteral("Cifre"));
    s.setGiornoTab(QStringLiteral("Giorno"));
    s.setMeseTab(QStringLiteral("Mese"));
    s.setOraTab(QStringLiteral("Ora"));
    s.setMinutiTab(QStringLiteral("Minuti"));
    s.setNumChiamTab(QStringLiteral("Numero chiamato"));
    // The key just before and just after must not slip in.
    s.setTitoloFinSalvaFi(QStringLiteral("X"));
    s.setMessRegVuoto(QStringLiteral("Y"));

    // The header is two lines: the seven titles joined by tabs, in the order of the fields in a
    // call's line, then an empty line.
    QCOMPARE(CallExport::headerLines(CallExport::titles(s)),
        (QStringList { QStringLiteral("Utente\tCifre\tGiorno\tMese\tOra\tMinuti\tNumero chiamato"),
            QString() }));
}

void TestRecordDecoder::dumpPath_data()
{
    QTest::addColumn<QString>("exportPath");
    QTest::addColumn<QString>("dumpPath");
    QTest::addColumn<QString>("partialPath");
    QTest::newRow("txt") << QStringLiteral("C:\\Dati\\chiamate.txt")
                         << QStringLiteral("C:\\Dati\\chiamate.bin")
                         << QStringLiteral("C:\\Dati\\chiamate.partial.txt");
    // The dump replaces the extension with .bin, while the partial file keeps it after the added
    // word.
    QTest::newRow("other extension")
        << QStringLiteral("D:\\x\\reg.csv") << QStringLiteral("D:\\x\\reg.bin")
        << QStringLiteral("D:\\x\\reg.partial.csv");
    QTest::newRow("unix folder") << QStringLiteral("/tmp/reg.txt") << QStringLiteral("/tmp/reg.bin")
                                 << QStringLiteral("/tmp/reg.partial.txt");
    // Without a three-letter extension nothing is cut, so the dump stays beside
    // the export and never lands on another file.
    QTest::newRow("no extension") << QStringLiteral("C:\\Dati\\ab")
                                  << QStringLiteral("C:\\Dati\\ab.bin")
                                  << QStringLiteral("C:\\Dati\\ab.partial");
    // Four letters after the dot do not count as an extension, so the whole name is kept and the
    // new ending is added.
    QTest::newRow("long extension")
        << QStringLiteral("C:\\x\\reg.text") << QStringLiteral("C:\\x\\reg.text.bin")
        << QStringLiteral("C:\\x\\reg.text.partial");
    // The last dot belongs to the folder; cutting there would put the dump at C:\a.bin, outside
    // the folder of the export.
    QTest::newRow("dot in folder")
        << QStringLiteral("C:\\a.b\\regis") << QStringLiteral("C:\\a.b\\regis.bin")
        << QStringLiteral("C:\\a.b\\regis.partial");
    // Replacing the extension would give reg.bin, which is the export itself where file names
    // ignore case, so here .bin is added instead.
    QTest::newRow("export named .bin")
        << QStringLiteral("C:\\x\\reg.BIN") << QStringLiteral("C:\\x\\reg.BIN.bin")
        << QStringLiteral("C:\\x\\reg.partial.BIN");
    // A name shorter than a dot and three letters has no extension to look for.
    QTest::newRow("short") << QStringLiteral("a") << QStringLiteral("a.bin")
                           << QStringLiteral("a.partial");
}

void TestRecordDecoder::dumpPath()
{
    QFETCH(QString, exportPath);
    QFETCH(QString, dumpPath);
    QFETCH(QString, partialPath);
    QCOMPARE(CallExport::dumpPathFor(exportPath), dumpPath);
    QCOMPARE(CallExport::partialPathFor(exportPath), partialPath);
}

// The year of the first call is moved back until no call falls after the
// last allowed day; a register that fits keeps its year.
void TestRecordDecoder::fittingStartYear_data()
{
    QTest::addColumn<QList<QDate>>("calls"); // each the day of a call, month and day only used
    QTest::addColumn<int>("startYear");
    // Month 0 means that no call came before; any other value lets the very first call turn the
    // year.
    QTest::addColumn<int>("mesePrec");
    QTest::addColumn<QDate>("latest");
    QTest::addColumn<int>("expected");
    // January is the only step backward, so the last two calls fall in the year after the start.
    // From 2026 they would lie in 2027, past the latest day; from 2025 they fit.
    const QList<QDate> overNewYear
        = { QDate(2000, 11, 13), QDate(2000, 12, 30), QDate(2000, 1, 2), QDate(2000, 4, 12) };
    QTest::newRow("over the new year, current year")
        << overNewYear << 2026 << 0 << QDate(2026, 12, 15) << 2025;
    // A start that already fits is returned unchanged.
    QTest::newRow("over the new year, year already right")
        << overNewYear << 2025 << 0 << QDate(2026, 12, 15) << 2025;
    QTest::newRow("this year only") << QList<QDate> { QDate(2000, 1, 5), QDate(2000, 12, 14) }
                                    << 2026 << 0 << QDate(2026, 12, 15) << 2026;
    // The latest day itself is still allowed; the row after this one is a day later and loses a
    // year.
    QTest::newRow("on the day of grace")
        << QList<QDate> { QDate(2000, 12, 15) } << 2026 << 0 << QDate(2026, 12, 15) << 2026;
    QTest::newRow("after the day of grace")
        << QList<QDate> { QDate(2000, 12, 16) } << 2026 << 0 << QDate(2026, 12, 15) << 2025;
    // June, March, February steps backward twice, so the last call lies two years after the start:
    // only 2024 brings it to February 2026.
    QTest::newRow("two years of calls")
        << QList<QDate> { QDate(2000, 6, 1), QDate(2000, 3, 1), QDate(2000, 2, 1) } << 2026 << 0
        << QDate(2026, 12, 15) << 2024;
    // A download that goes on from December: its January starts the next year.
    QTest::newRow("continues from December")
        << QList<QDate> { QDate(2000, 1, 3) } << 2026 << 12 << QDate(2026, 12, 15) << 2025;
    // Without a call there is nothing to fit, and the start year comes back as given.
    QTest::newRow("no calls") << QList<QDate>() << 2026 << 0 << QDate(2026, 12, 15) << 2026;
    // No year from 1980 on can satisfy a latest day in 1979, so the search has to stop at its
    // lower bound.
    QTest::newRow("never below 1980")
        << QList<QDate> { QDate(2000, 12, 31) } << 1980 << 0 << QDate(1979, 1, 1) << 1980;
}

void TestRecordDecoder::fittingStartYear()
{
    QFETCH(QList<QDate>, calls);
    QFETCH(int, startYear);
    QFETCH(int, mesePrec);
    QFETCH(QDate, latest);
    QFETCH(int, expected);
    QByteArray records;
    for (const QDate &d : calls) {
        // Day counted down from a 31-day month; February and the 30-day months
        // only in rows where the year does not change the day.
        const int length = GiorniMese(quint8(d.month()), 2001);
        // Only 16 bytes are kept because the register is a run of records without check bytes; a
        // 17th byte would shift every record after it.
        records += frame(1, 0, length - d.day() + 1, 13 - d.month(), 14, 30).left(16);
        // An empty record and a record without a month are no calls.
        records += QByteArray(16, char(0xFF));
        // Month byte 0 gives month 13, so this record must not turn the year between two real
        // calls.
        records += frame(2, 0, 1, 0, 1, 1).left(16);
    }
    QCOMPARE(
        RegisterYears::fittingStartYear(records, startYear, quint8(mesePrec), latest), expected);
}

QTEST_MAIN(TestRecordDecoder)
#include "tst_recorddecoder.moc"
