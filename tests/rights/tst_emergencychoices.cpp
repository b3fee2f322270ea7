/*
 * Checks, without opening a window, a four-item choice of emergency number: a text goes in through
 * Carica, select or setPersonalText may change the choice, and SS gives the answer. Until accept
 * is called, SS still returns the text that came in, so a cancel is simply the absence of accept.
 * Each _data slot fills the rows that Qt Test then feeds one by one to the slot of the same name.
 */
#include "rights/emergencychoices.h"

#include <QtTest>

class TestEmergencyChoices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOn_data();
    void opensOn();
    void personalNumber_data();
    void personalNumber();
    void regionChosen();
};

void TestEmergencyChoices::opensOn_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("personalItem");
    QTest::addColumn<QString>("okAnswer");

    QTest::newRow("11") << "11" << 0 << "Personal. (11)"
                        << "11";
    QTest::newRow("911") << "911" << 1 << "Personal. (911)"
                         << "911";
    QTest::newRow("999") << "999" << 2 << "Personal. (999)"
                         << "999";
    // Regions are matched by value, so 0911 selects item 1 just as 911 does. The personal item
    // keeps the text as given, and only accept drops the leading zero.
    QTest::newRow("0911") << "0911" << 1 << "Personal. (0911)"
                          << "911";
    QTest::newRow("112") << "112" << 3 << "Personal. (112)"
                         << "112";
    // Text that is not a number lands on the personal item and is answered as 0; the empty text
    // below ends the same way.
    QTest::newRow("#31") << "#31" << 3 << "Personal. (#31)"
                         << "0";
    QTest::newRow("empty") << "" << 3 << "Personal. ()"
                           << "0";
    QTest::newRow("negative") << "-5" << 3 << "Personal. (-5)"
                              << "-5";
    // Beyond 16 bits no region matches, but a plain OK keeps the number.
    QTest::newRow("beyond 16 bits") << "40000" << 3 << "Personal. (40000)"
                                    << "40000";
    QTest::newRow("99999") << "99999" << 3 << "Personal. (99999)"
                           << "99999";
    // This is above 2,147,483,647, the 32-bit maximum, yet an OK without any change returns it
    // digit for digit.
    QTest::newRow("beyond 32 bits") << "12345678901" << 3 << "Personal. (12345678901)"
                                    << "12345678901";
}

void TestEmergencyChoices::opensOn()
{
    QFETCH(QString, current);
    QFETCH(int, selected);
    QFETCH(QString, personalItem);
    QFETCH(QString, okAnswer);

    EmergencyChoices c;
    c.Carica(current);
    QCOMPARE(c.SS(), current);
    QCOMPARE(c.items().size(), 4);
    QCOMPARE(c.items()[0].text, QStringLiteral("11x - Europa"));
    QCOMPARE(c.items()[0].data, 11);
    QCOMPARE(c.items()[1].text, QStringLiteral("911 - USA"));
    QCOMPARE(c.items()[2].text, QStringLiteral("999 - UK"));
    QCOMPARE(c.items()[3].text, personalItem);
    QCOMPARE(c.selected(), selected);
    QCOMPARE(c.personalVisible(), selected == 3);
    QCOMPARE(c.personalText(), current);

    EmergencyChoices cancelled = c;
    QCOMPARE(cancelled.SS(), current); // a cancel keeps what came in

    c.accept();
    QCOMPARE(c.SS(), okAnswer);
}

void TestEmergencyChoices::personalNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("okAnswer");
    QTest::newRow("118") << "118"
                         << "118";
    QTest::newRow("leading zeros") << "0112"
                                   << "112";
    QTest::newRow("empty") << ""
                           << "0";
    QTest::newRow("99999 fits 32 bits") << "99999"
                                        << "99999";
    // 1e10 is 10,000,000,000, too large for 32 bits. Unlike a loaded number left untouched, a
    // typed one of this size is answered as 0.
    QTest::newRow("exponent beyond 32 bits") << "1e10"
                                             << "0";
    QTest::newRow("not a number") << "abc"
                                  << "0";
}

void TestEmergencyChoices::personalNumber()
{
    QFETCH(QString, typed);
    QFETCH(QString, okAnswer);
    EmergencyChoices c;
    // Starting on a region proves that setPersonalText itself moves the choice to item 3.
    c.Carica(QStringLiteral("11"));
    QCOMPARE(c.selected(), 0);
    c.setPersonalText(typed);
    QCOMPARE(c.selected(), 3);
    QVERIFY(c.personalVisible());
    // The item shows the raw typing, so 0112 stays 0112 here and becomes 112 only in accept.
    QCOMPARE(c.items()[3].text, QStringLiteral("Personal. (") + typed + QLatin1Char(')'));
    c.accept();
    QCOMPARE(c.SS(), okAnswer);
}

void TestEmergencyChoices::regionChosen()
{
    EmergencyChoices c;
    c.Carica(QStringLiteral("112"));
    c.select(1);
    QVERIFY(!c.personalVisible());
    c.select(7); // no such item: the choice stays
    QCOMPARE(c.selected(), 1);
    c.accept();
    QCOMPARE(c.SS(), QStringLiteral("911"));

    // A number too large for the item still gives way to a choice or a typed one.
    EmergencyChoices big;
    big.Carica(QStringLiteral("12345678901"));
    big.select(2);
    big.accept();
    QCOMPARE(big.SS(), QStringLiteral("999"));
    // Loading again replaces the 999 accepted just before, so one object can serve several rounds.
    big.Carica(QStringLiteral("12345678901"));
    big.setPersonalText(QStringLiteral("118"));
    big.accept();
    QCOMPARE(big.SS(), QStringLiteral("118"));
}

// No widget is used, so a plain core application without a display is enough.
QTEST_GUILESS_MAIN(TestEmergencyChoices)
#include "tst_emergencychoices.moc"
