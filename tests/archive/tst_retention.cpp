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

    // Another program's import goes in between two steps of a run, and a
    // call without a real date ages from when it was archived.
    void importsBetweenStepsAndUndatedCalls()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.sqlite"));
        const QDate today(2026, 1, 15);
        CallArchive::Options options = optionsOn(today);
        options.applyRetention = false;
        CallArchive archive(options);
        QVERIFY(archive.open(file));
        const QList<FixtureCall> a = twoYears(0);
        QVERIFY(archive.addRegister(batchOf("A", a)).complete);
        QByteArray undated = record({ QDate(2025, 12, 1), 2, "0612345678" });
        undated[3] = 0; // no month
        RegisterBatch old = batchOf("U", { { QDate(2025, 12, 1), 2, "0612345678" } });
        old.records = undated;
        QVERIFY(archive.addRegister(old).complete);
        QVERIFY(archive
                    .addRegister(batchOf("U",
                        { { QDate(2025, 12, 1), 2, "0612345678" },
                            { QDate(2025, 12, 2), 3, "0612345678" } }))
                    .complete);
        QSqlQuery q(archive.database());
        QVERIFY(q.exec("UPDATE downloads SET archived_at = '2024-05-01T10:00:00Z' WHERE id = 2"));
        QVERIFY(archive.setRetentionPolicy({ QString(), 6, std::nullopt, 3 }));

        CallArchive::Options other = optionsOn(today);
        other.applyRetention = false;
        other.waitMs = 200;
        CallArchive importer(other);
        QVERIFY(importer.open(file));
        int imported = 0;
        RewriteSteps steps;
        steps.size = 20;
        steps.after = [&] {
            const QList<FixtureCall> one { { QDate(2025, 12, 20), 1, "3331234567" } };
            imported
                += importer.addRegister(batchOf(QStringLiteral("B%1").arg(imported), one)).complete;
        };
        const std::optional<RetentionOutcome> done = archive.applyRetention(true, steps);
        QVERIFY2(done, qPrintable(archive.lastError().message));
        QVERIFY(imported > 3);
        QCOMPARE(importer.callCount(), qint64(a.size() + 3 + imported));
        bool undatedMasked = false, recentWhole = false;
        for (const StoredCall &c : stored(archive))
            if (c.device == QLatin1String("U")) {
                undatedMasked |= c.calledAt == 0 && c.digits == QLatin1String("0612345");
                recentWhole |= c.calledAt > 0 && c.digits.size() == 10;
            }
        QVERIFY(undatedMasked);
        QVERIFY(recentWhole);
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
