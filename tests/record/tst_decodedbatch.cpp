#include "record/decodedbatch.h"
#include "record/devicedate.h"

#include <QTest>

namespace {

// A call of user 1 on a day of year (counted down as the device writes it);
// month 13 gives a record without a date.
QByteArray callOn(int year, int month, int day)
{
    QByteArray r(16, '\0');
    r[0] = 1;
    r[2] = char(month <= 12 ? GiorniMese(quint8(month), qint16(year)) - day + 1 : 1);
    r[3] = char(13 - month);
    r[4] = char(24 - 10);
    r[5] = char(60 - 0);
    return r;
}

QString datesOf(const DecodedBatch &b)
{
    QStringList out;
    for (qint64 i = 0; i < b.count(); ++i) {
        const DecodedCall &c = b.call(i);
        out << (!c.isCall() ? QStringLiteral("-")
                : !c.dated  ? QStringLiteral("undated")
                            : QStringLiteral("%1-%2-%3").arg(c.year).arg(c.month).arg(c.day));
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestDecodedBatch : public QObject {
    Q_OBJECT
private slots:
    // One rule for every batch: the series it continues gives the years (its
    // calls before keep theirs), else the year given, moved back so that no
    // call falls after the latest day.
    void yearRule_data()
    {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<int>("given");
        QTest::addColumn<QDate>("latest");
        QTest::addColumn<qint64>("seriesRecords"); // 0: starts afresh
        QTest::addColumn<int>("seriesYear");
        QTest::addColumn<int>("seriesMonth");
        QTest::addColumn<QString>("dates");
        QTest::addColumn<bool>("redated");

        const QByteArray turn = callOn(2023, 11, 1) + callOn(2023, 12, 2) + callOn(2024, 2, 29);
        QTest::newRow("as given") << turn << 2023 << QDate() << qint64(0) << 0 << 0
                                  << "2023-11-1 2023-12-2 2024-2-29" << false;
        QTest::newRow("moved back before the latest day")
            << turn << 2030 << QDate(2026, 3, 1) << qint64(0) << 0 << 0
            << "2025-11-1 2025-12-2 2026-2-28" << true;
        QTest::newRow("the series gives the years")
            << turn << 2021 << QDate(2026, 3, 1) << qint64(2) << 2023 << 12
            << "2023-11-1 2023-12-2 2024-2-29" << true;
        QTest::newRow("the series' years agree with those given")
            << turn << 2023 << QDate() << qint64(2) << 2023 << 12 << "2023-11-1 2023-12-2 2024-2-29"
            << false;
        // Its last dated month is not the batch's there (masked records): the
        // calls it holds follow the year given, the later ones the series.
        QTest::newRow("the series' end does not fit the records")
            << turn << 2021 << QDate() << qint64(2) << 2023 << 11 << "2021-11-1 2021-12-2 2024-2-29"
            << true;
        QTest::newRow("undated and empty records move nothing")
            << callOn(2023, 12, 1) + callOn(2023, 13, 1) + QByteArray(16, '\xFF')
                + callOn(2024, 1, 3)
            << 2023 << QDate() << qint64(0) << 0 << 0 << "2023-12-1 undated - 2024-1-3" << false;
        QTest::newRow("a longer series than the batch is no help")
            << turn << 2021 << QDate() << qint64(9) << 2023 << 12 << "2021-11-1 2021-12-2 2022-2-28"
            << false;
    }
    void yearRule()
    {
        QFETCH(QByteArray, records);
        QFETCH(int, given);
        QFETCH(QDate, latest);
        QFETCH(qint64, seriesRecords);
        QFETCH(int, seriesYear);
        QFETCH(int, seriesMonth);
        std::optional<SeriesEnd> series;
        if (seriesRecords > 0)
            series = SeriesEnd { seriesRecords, seriesYear, quint8(seriesMonth) };
        const DecodedBatch b = DecodedBatch::decode(records, { given, 0 }, latest, series);
        QTEST(datesOf(b), "dates");
        QTEST(b.redated(), "redated");

        // The archive decodes only what it adds: the rest ends alike.
        const DecodedBatch tail = DecodedBatch::decode(records, { given, 0 }, latest, series, 2);
        QCOMPARE(tail.end(), b.end());
        QCOMPARE(tail.call(2).year, b.call(2).year);
        QCOMPARE(tail.call(2).day, b.call(2).day);
        QVERIFY(!tail.call(0).isCall());
    }
};

QTEST_APPLESS_MAIN(TestDecodedBatch)
#include "tst_decodedbatch.moc"
