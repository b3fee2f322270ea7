// The packed call time: its parts in C++ and in SQL against the calendar.
#include "archive/packedcalltime.h"
#include "sqlagreement.h"

#include <QtTest>

class TestPackedCallTime : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "facts");
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
    }

    void partsAgreeWithTheCalendarAndSqlite()
    {
        const QStringList wrong
            = SqlAgreement::packedTimeMismatches(QSqlDatabase::database("facts"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    }

    void validity_data()
    {
        QTest::addColumn<qint64>("packed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("none") << qint64(0) << false;
        QTest::newRow("a call") << qint64(202602281745) << true;
        QTest::newRow("leap day") << qint64(202402292359) << true;
        QTest::newRow("no leap day in 2100") << qint64(210002290000) << false;
        QTest::newRow("month 13") << qint64(202613011000) << false;
        QTest::newRow("day 0") << qint64(202601001000) << false;
        QTest::newRow("hour 24") << qint64(202601012400) << false;
        QTest::newRow("minute 60") << qint64(202601012360) << false;
    }
    void validity()
    {
        QFETCH(qint64, packed);
        QFETCH(bool, valid);
        const PackedCallTime t(packed);
        QCOMPARE(t.isValid(), valid);
        QCOMPARE(t.toDateTime().isValid(), valid);
        if (!valid)
            QCOMPARE(t.addDays(1).value(), qint64(0));
    }

    void daysAcrossTheCalendar()
    {
        QCOMPARE(PackedCallTime(202403010005).addDays(-1).value(), qint64(202402290005));
        QCOMPARE(PackedCallTime(210003011200).addDays(-1).value(), qint64(210002281200));
        QCOMPARE(PackedCallTime(202512312359).addDays(1).value(), qint64(202601012359));
        QCOMPARE(PackedCallTime(QDateTime(QDate(2026, 3, 5), QTime(17, 42, 59))).value(),
            qint64(202603051742));
    }

    void texts()
    {
        const PackedCallTime t(202603050907);
        QCOMPARE(t.dateText(), QStringLiteral("2026-03-05"));
        QCOMPARE(t.clockText(), QStringLiteral("09:07"));
    }
};

QTEST_GUILESS_MAIN(TestPackedCallTime)
#include "tst_packedcalltime.moc"
