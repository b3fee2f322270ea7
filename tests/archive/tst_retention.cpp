// Retention on the embedded archive: the policy applied to two years of
// calls, and the masking of a raw record (the server runs the same story in
// tst_archive_pg).
#include "archive/retention.h"
#include "retentionfixtures.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace RetentionFixtures;

class TestRetention : public QObject {
    Q_OBJECT

private slots:
    void policyAppliedToTwoYears()
    {
        QTemporaryDir dir;
        checkRetention(dir.filePath(QStringLiteral("a.sqlite")));
    }

    void importsBetweenStepsAndUndatedCalls()
    {
        QTemporaryDir dir;
        checkImportsBetweenSteps(dir.filePath(QStringLiteral("a.sqlite")));
    }

    // The digits go from the end; the count byte follows; the record's header
    // bytes, which the device's "digits" past the 20th run over, stay.
    void maskRecord_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("left");
        QTest::newRow("odd length") << "0612345" << 3 << "0612";
        QTest::newRow("even length") << "06123456" << 4 << "0612";
        QTest::newRow("shorter than the depth") << "11" << 3 << "";
        QTest::newRow("nothing") << "0612" << 0 << "0612";
    }
    void maskRecord()
    {
        QFETCH(QString, digits);
        QFETCH(int, removed);
        QFETCH(QString, left);
        const QByteArray raw = record({ QDate(2025, 3, 4), 2, digits });
        const QByteArray masked = Retention::maskRecord(raw, removed);
        qint16 year = 2025;
        RecordDecoder decoder(year);
        const DecodedCall call = decoder.decodeCall(masked);
        QCOMPARE(call.digits, left);
        QCOMPARE(call.user, 2);
        QCOMPARE(call.day, 4);
        QCOMPARE(masked, record({ QDate(2025, 3, 4), 2, left }));
        QVERIFY(Retention::sameRecord(masked, raw));
        QVERIFY(!Retention::sameRecord(raw, masked) || removed == 0);
        QVERIFY(!Retention::sameRecord(masked, record({ QDate(2025, 3, 5), 2, digits })));

        // Past the 20th digit the record's header stays as it was.
        QByteArray wrapped = raw;
        wrapped[1] = char(24);
        QCOMPARE(Retention::maskRecord(wrapped, 3).left(6),
            wrapped.left(1) + char(21) + wrapped.mid(2, 4));
    }

    void policyProblems_data()
    {
        QTest::addColumn<int>("full"); // -1: never
        QTest::addColumn<int>("masked");
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("ok");
        QTest::newRow("as the authority asks") << 0 << 6 << 4 << true;
        QTest::newRow("never reduced") << 6 << -1 << 3 << true;
        QTest::newRow("never masked, counts after a year") << -1 << 12 << 3 << true;
        QTest::newRow("counts before masking") << 12 << 6 << 3 << false;
        QTest::newRow("five digits") << 6 << 12 << 5 << false;
        QTest::newRow("negative") << -2 << 12 << 3 << false;
        QTest::newRow("a thousand years") << 6 << 12001 << 3 << false;
    }
    void policyProblems()
    {
        QFETCH(int, full);
        QFETCH(int, masked);
        QFETCH(int, digits);
        QFETCH(bool, ok);
        const auto months = [](int m) { return m == -1 ? std::nullopt : std::optional<int>(m); };
        const RetentionPolicy p { QString(), months(full), months(masked), digits };
        QCOMPARE(!p.problem(), ok);
    }
};

QTEST_GUILESS_MAIN(TestRetention)
#include "tst_retention.moc"
