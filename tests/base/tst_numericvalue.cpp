/*
 * Checks how text becomes a number: parse gives a double, and to<T> an optional integer that is
 * empty when the rounded value does not fit the target type. The tables hold results as strings,
 * so a number and a failure can share one column; convert and show turn a result into that form.
 * The first table fixes the reading and rounding rules for int, the second the limits of other
 * widths, and the last test looks at the double itself.
 */
#include "base/numericvalue.h"

#include <QtTest>

// A conversion failure is written as "fail" in the tables below.
static QString show(const std::optional<qint64> &v)
{
    return v ? QString::number(*v) : QStringLiteral("fail");
}

// Results are widened to qint64, which holds each value of the types used here, so one show serves
// them all.
template<typename T> static QString convert(const QString &text)
{
    const auto v = NumericValue::to<T>(text);
    return v ? show(qint64(*v)) : show(std::nullopt);
}

class TestNumericValue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toInt_data();
    void toInt();
    void targetRange_data();
    void targetRange();
    void parseKeepsFraction();
};

// Text without a leading number gives 0, not a failure, so a caller cannot tell "abc" from "0".
// Only a value outside the target range fails.
void TestNumericValue::toInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << ""
                           << "0";
    QTest::newRow("only blanks") << "   "
                                 << "0";
    QTest::newRow("letters") << "abc"
                             << "0";
    QTest::newRow("leading blanks") << "  12"
                                    << "12";
    QTest::newRow("tab and line feed") << "\t\n7"
                                       << "7";
    QTest::newRow("minus") << "-8"
                           << "-8";
    QTest::newRow("plus") << "+3"
                          << "3";
    // The second sign is no digit, so reading stops before a number has begun.
    QTest::newRow("two signs") << "+-3"
                               << "0";
    QTest::newRow("sign then blank") << "- 8"
                                     << "-8";
    // Blanks are skipped inside a number too; stopping at the first one would give 1.
    QTest::newRow("blank inside") << "1 2"
                                  << "12";
    // Read as 2.7, then rounded up to 3.
    QTest::newRow("blank in the fraction") << "2 . 7"
                                           << "3";
    // A leading zero does not mean octal, which would make this 74.
    QTest::newRow("leading zero") << "0112"
                                  << "112";
    QTest::newRow("trailing letters") << "12abc"
                                      << "12";
    // The text read is 1.2, which rounds to 1; the rest is ignored.
    QTest::newRow("second point ends") << "1.2.3"
                                       << "1";
    QTest::newRow("point only") << "."
                                << "0";
    QTest::newRow("fraction without integer part") << ".6"
                                                   << "1";
    QTest::newRow("point at the end") << "5."
                                      << "5";
    // Exact halves go to the even neighbour: 1.5 and 2.5 both give 2, and 3.5 gives 4. Rounding
    // halves up would turn 2.5 into 3.
    QTest::newRow("1.5 rounds up") << "1.5"
                                   << "2";
    QTest::newRow("2.5 to even") << "2.5"
                                 << "2";
    QTest::newRow("3.5 to even") << "3.5"
                                 << "4";
    QTest::newRow("-2.5 to even") << "-2.5"
                                  << "-2";
    // Just past the half, so the even rule no longer applies and the nearest integer wins.
    QTest::newRow("2.51 up") << "2.51"
                             << "3";
    QTest::newRow("0.5 to zero") << "0.5"
                                 << "0";
    QTest::newRow("exponent") << "1E3"
                              << "1000";
    QTest::newRow("small e") << "1e3"
                             << "1000";
    // This is 1.5, a half again, and so goes to the even 2.
    QTest::newRow("signed exponent") << "15E-1"
                                     << "2";
    // The exponent counts before rounding: 2.5 times 100 is 250, while rounding 2.5 first would
    // give 200.
    QTest::newRow("exponent with plus") << "2.5E+2"
                                        << "250";
    // An exponent mark with no digits after it is dropped and the number before it kept.
    QTest::newRow("exponent without digits") << "12E"
                                             << "12";
    QTest::newRow("exponent sign without digits") << "12E+x"
                                                  << "12";
    QTest::newRow("D is not an exponent") << "1D3"
                                          << "1";
    // 9E99 fits a double but not an int, while 1E400 is too large even for a double; both have to
    // end as a failure.
    QTest::newRow("exponent out of range") << "9E99"
                                           << "fail";
    QTest::newRow("exponent beyond a double") << "1E400"
                                              << "fail";
    QTest::newRow("negative beyond a double") << "-1E400"
                                              << "fail";
    // Too small for a double is not an error, unlike too large: the value becomes 0.
    QTest::newRow("underflow is zero") << "1E-400"
                                       << "0";
    QTest::newRow("many digits") << "99999999999999999999"
                                 << "fail";
    // mid(3) cuts off "COM" and leaves "5". With the prefix still there, as in the next row, the
    // letters stop the reading at once.
    QTest::newRow("after the port prefix") << QStringLiteral("COM5").mid(3) << "5";
    QTest::newRow("port prefix not skipped") << "COM5"
                                             << "0";
    // Unicode classes this character as a decimal digit, so a test with QChar::isDigit would
    // accept it; only ASCII digits count here.
    QTest::newRow("non-ASCII digit") << QStringLiteral("\u0663") << "0";
    QTest::newRow("int max") << "2147483647"
                             << "2147483647";
    QTest::newRow("int max + 1") << "2147483648"
                                 << "fail";
    QTest::newRow("int min") << "-2147483648"
                             << "-2147483648";
    QTest::newRow("int min - 1") << "-2147483649"
                                 << "fail";
}

void TestNumericValue::toInt()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(convert<int>(text), expected);
}

// The type travels as a name because a template argument cannot come from a table at run time;
// targetRange picks the matching instantiation.
void TestNumericValue::targetRange_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("byte 255") << "quint8"
                              << "255"
                              << "255";
    QTest::newRow("byte 256") << "quint8"
                              << "256"
                              << "fail";
    // The range is checked after rounding: 255.5 lies between 255 and 256, goes to the even 256
    // and no longer fits.
    QTest::newRow("byte 255.5 rounds to 256") << "quint8"
                                              << "255.5"
                                              << "fail";
    QTest::newRow("byte 254.5 to even") << "quint8"
                                        << "254.5"
                                        << "254";
    QTest::newRow("byte -1") << "quint8"
                             << "-1"
                             << "fail";
    // Rounding first makes this 0, which fits; refusing it for its minus sign would be wrong.
    QTest::newRow("byte -0.4 rounds to 0") << "quint8"
                                           << "-0.4"
                                           << "0";
    QTest::newRow("byte -8") << "quint8"
                             << "-8"
                             << "fail";
    QTest::newRow("int16 32767") << "qint16"
                                 << "32767"
                                 << "32767";
    // The even neighbour is 32768, one above the largest qint16.
    QTest::newRow("int16 32767.5") << "qint16"
                                   << "32767.5"
                                   << "fail";
    QTest::newRow("int16 -32768") << "qint16"
                                  << "-32768"
                                  << "-32768";
    QTest::newRow("int16 -32769") << "qint16"
                                  << "-32769"
                                  << "fail";
    QTest::newRow("int16 70000") << "qint16"
                                 << "70000"
                                 << "fail";
    // 2^63 is one above the largest 64-bit value, though a double cannot tell them apart.
    QTest::newRow("int64 2^63") << "qint64"
                                << "9223372036854775808"
                                << "fail";
    // The lower limit is a power of two that a double holds exactly, so it is accepted although
    // its positive counterpart is not.
    QTest::newRow("int64 -2^63") << "qint64"
                                 << "-9223372036854775808"
                                 << "-9223372036854775808";
    QTest::newRow("int64 large") << "qint64"
                                 << "1E18"
                                 << "1000000000000000000";
}

void TestNumericValue::targetRange()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString got;
    // A name other than the first two is run as qint64, so a new row for another type needs its
    // own branch.
    if (type == QLatin1String("quint8"))
        got = convert<quint8>(text);
    else if (type == QLatin1String("qint16"))
        got = convert<qint16>(text);
    else
        got = convert<qint64>(text);
    QCOMPARE(got, expected);
}

void TestNumericValue::parseKeepsFraction()
{
    QCOMPARE(NumericValue::parse(QStringLiteral(" -12.25xyz")), -12.25);
    QCOMPARE(NumericValue::parse(QStringLiteral("1.5E1")), 15.0);
    // isinf is true for both signs, so the next line checks that the minus survived the overflow.
    QVERIFY(std::isinf(NumericValue::parse(QStringLiteral("-1E999"))));
    QVERIFY(NumericValue::parse(QStringLiteral("-1E999")) < 0);
}

QTEST_GUILESS_MAIN(TestNumericValue)
#include "tst_numericvalue.moc"
