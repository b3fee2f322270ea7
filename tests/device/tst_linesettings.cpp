/*
 * Runs each text of a data table through LineSettings::parse and checks whether a value comes
 * back. Where one should, its toString must equal the canonical text; refused rows leave that
 * column empty and it is not compared.
 */
#include "device/linesettings.h"

#include <QtTest>

class TestLineSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
};

void TestLineSettings::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("canonical");

    QTest::newRow("device line") << "115200,N,8,1" << true << "115200,N,8,1";
    // Blanks around the fields and a lower-case parity letter are accepted, but toString gives
    // neither back: " 9600 , e , 7 , 2 " becomes "9600,E,7,2".
    QTest::newRow("lower case, blanks") << " 9600 , e , 7 , 2 " << true << "9600,E,7,2";
    QTest::newRow("odd 1.5") << "1200,O,5,1.5" << true << "1200,O,5,1.5";
    QTest::newRow("mark") << "19200,M,6,1" << true << "19200,M,6,1";
    QTest::newRow("space") << "19200,s,8,1" << true << "19200,S,8,1";

    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("three fields") << "115200,N,8" << false << "";
    QTest::newRow("five fields") << "115200,N,8,1,0" << false << "";
    QTest::newRow("baud trailing text") << "9600x,N,8,1" << false << "";
    QTest::newRow("baud zero") << "0,N,8,1" << false << "";
    QTest::newRow("baud negative") << "-9600,N,8,1" << false << "";
    // 99999999999 does not fit in 32 bits; it must be refused, not wrapped.
    QTest::newRow("baud too big") << "99999999999,N,8,1" << false << "";
    QTest::newRow("baud decimal") << "9600.5,N,8,1" << false << "";
    QTest::newRow("parity X") << "9600,X,8,1" << false << "";
    QTest::newRow("parity word") << "9600,None,8,1" << false << "";
    QTest::newRow("data 4") << "9600,N,4,1" << false << "";
    QTest::newRow("data 9") << "9600,N,9,1" << false << "";
    QTest::newRow("stop 3") << "9600,N,8,3" << false << "";
    QTest::newRow("stop 0") << "9600,N,8,0" << false << "";
    QTest::newRow("semicolons") << "9600;N;8;1" << false << "";
}

void TestLineSettings::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, canonical);
    const auto parsed = LineSettings::parse(text);
    // QCOMPARE leaves the function when it fails, so parsed is dereferenced below only when it
    // holds a value.
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(parsed->toString(), canonical);
}

QTEST_GUILESS_MAIN(TestLineSettings)
#include "tst_linesettings.moc"
