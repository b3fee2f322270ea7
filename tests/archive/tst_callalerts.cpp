#include "alertfixture.h"
#include "archive/alertrules.h"
#include "archive/callalerts.h"
#include "archive/callarchive.h"
#include "viewer/alertlines.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using AlertFixture::callAt;

class TestCallAlerts : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_count = 0;

    // A new archive of its own for each test.
    QString freshArchive() { return m_dir.filePath(QStringLiteral("a%1.sqlite").arg(++m_count)); }

    static RegisterBatch batchOf(const QByteArray &records, int year = 2026)
    {
        RegisterBatch b;
        b.device = QStringLiteral("Sede");
        b.year = year;
        b.records = records;
        return b;
    }

    static QList<StoredAlert> listed(CallAlerts &alerts, const AlertFilter &filter = {})
    {
        return alerts.alerts(filter).value_or(QList<StoredAlert>());
    }

private slots:
    void fixtureRaisesExactlyTheExpectedAlerts()
    {
        CallArchive archive;
        QVERIFY(archive.open(freshArchive()));
        AlertFixture::check(archive);
    }

    // The per-call rules are decided in the import's pass over its calls; the
    // rules' statements, run again on the same batch, find exactly the same.
    void importPassAgreesWithTheStatements()
    {
        CallArchive archive;
        QVERIFY(archive.open(freshArchive()));
        CallAlerts alerts(archive);
        QVERIFY2(alerts.setRulesText(QStringLiteral(
                     "out-of-hours days=mon-fri hours=07:00-20:00 holidays=it\n"
                     "out-of-hours days=sat hours=08:30-12:00\n"
                     "watch prefix=84,89\nwatch prefix=89\nwatch prefix=0039 category=Mobile\n"
                     "watch prefix=11\nemergency prefix=112,1530\nemergency prefix=1530,119\n")),
            qPrintable(alerts.lastError().message));
        QByteArray r;
        int n = 0;
        for (const char *digits : { "0612345678", "3331234567", "899123456", "841", "112", "1530",
                 "113", "0039061234", "", "0044123", "11" })
            // Each side of the office hours, Saturday's, Sunday, two holidays.
            for (const auto &[month, day, hour, minute] :
                { std::tuple(3, 2, 6, 59), std::tuple(3, 2, 7, 0), std::tuple(3, 2, 19, 59),
                    std::tuple(3, 2, 20, 0), std::tuple(3, 7, 8, 29), std::tuple(3, 7, 8, 30),
                    std::tuple(3, 7, 11, 59), std::tuple(3, 7, 12, 0), std::tuple(3, 8, 10, 0),
                    std::tuple(12, 25, 10, 0), std::tuple(1, 6, 10, 0) })
                r += callAt(2 + n++ % 3, QString::fromLatin1(digits), month, day, hour, minute,
                    month == 1 ? 2027 : 2026);
        QByteArray undated = callAt(1, "899", 3, 2, 23, 0);
        undated[3] = char(0); // month 13
        r += undated;
        QByteArray noTime = callAt(1, "899", 3, 2, 23, 0);
        noTime[4] = char(0); // hour 24
        r += noTime;
        const RegisterArchiveResult added = archive.addRegister(batchOf(r));
        QVERIFY2(added.alertsError.isEmpty(), qPrintable(added.alertsError));
        const QStringList inImport = AlertFixture::shown(listed(alerts));
        QCOMPARE(added.alertsRaised, qint64(inImport.size()));
        QVERIFY(inImport.size() > 100);

        QSqlQuery q(archive.database());
        QVERIFY(q.exec(QStringLiteral("DELETE FROM alerts")));
        const std::optional<qint64> again = alerts.raiseForBatch(added.downloadId);
        QVERIFY2(again, qPrintable(alerts.lastError().message));
        QCOMPARE(AlertFixture::shown(listed(alerts)), inImport);
        QCOMPARE(*again, qint64(inImport.size()));
    }

    void alertsOfVersion9Upgraded()
    {
        const QString location = freshArchive();
        CallArchive archive;
        QVERIFY(archive.open(location));
        AlertFixture::checkUpgradeFromVersion9(archive, location);
    }

    // A batch whose rules could not run stays due: an opening for reading
    // leaves it so, the next opening that may write raises its alerts.
    void dueAlertsRaisedAtTheNextOpening()
    {
        const QString location = freshArchive();
        {
            CallArchive archive;
            QVERIFY(archive.open(location));
            AlertFixture::check(archive);
            QSqlQuery q(archive.database());
            QVERIFY(q.exec(QStringLiteral("DELETE FROM alerts")));
            QVERIFY(q.exec(QStringLiteral("UPDATE downloads SET alerts_due = 1 WHERE "
                                          "calls_added > 0")));
        }
        const auto due = [&](CallArchive &archive) {
            QSqlQuery q(archive.database());
            return q.exec(QStringLiteral("SELECT COUNT(*) FROM downloads WHERE alerts_due = 1"))
                    && q.next()
                ? q.value(0).toInt()
                : -1;
        };
        {
            CallArchive::Options reading;
            reading.readOnly = true;
            CallArchive archive(reading);
            QVERIFY(archive.open(location));
            QCOMPARE(due(archive), 1);
        }
        CallArchive archive;
        QVERIFY(archive.open(location));
        QCOMPARE(due(archive), 0);
        CallAlerts alerts(archive);
        QCOMPARE(AlertFixture::shown(listed(alerts)), AlertFixture::expected());
    }

    // An alert is shown by the kind the archive keeps with it: its rule's
    // text is only the description, never parsed again.
    void alertTitleNeedsNoParse()
    {
        CallArchive archive;
        QVERIFY(archive.open(freshArchive()));
        AlertFixture::check(archive);
        QSqlQuery q(archive.database());
        QVERIFY(q.exec(QStringLiteral("UPDATE alert_rule_texts SET content = 'watch (edited "
                                      "by hand)' WHERE kind = 1")));
        CallAlerts alerts(archive);
        AlertFilter watched;
        watched.kind = AlertRule::Kind::Watch;
        const QList<StoredAlert> shown = listed(alerts, watched);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(alertRuleTitle(shown.first(), ExtraTexts()),
            QStringLiteral("Watched numbers: (edited by hand)"));
        // Counted by the database, per rule and per user.
        const std::optional<AlertSummary> summary = CallAlerts::summary(archive.database(), {});
        QVERIFY(summary);
        QCOMPARE(summary->total.all, qint64(AlertFixture::expected().size()));
        QCOMPARE(CallAlerts::count(archive.database(), watched)->all, qint64(1));
    }

    void rulesParse_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("canonical"); // empty: refused
        QTest::newRow("defaults of out-of-hours")
            << "out-of-hours"
            << "out-of-hours days=mon-fri hours=07:00-20:00 holidays=none";
        QTest::newRow("days and extra holiday") << "out-of-hours days=mon,wed-fri,sun "
                                                   "hours=8:30-17:00 holidays=it,08-16"
                                                << "out-of-hours days=mon,wed-fri,sun "
                                                   "hours=08:30-17:00 holidays=it,08-16";
        QTest::newRow("watch a quoted category") << "watch category=\"Shared cost\" prefix=84,89"
                                                 << "watch prefix=84,89 category=\"Shared cost\"";
        QTest::newRow("quota everyone") << "quota user=all prefix=3 calls=100"
                                        << "quota user=all prefix=3 calls=100 warning=80";
        QTest::newRow("hours backwards") << "out-of-hours hours=20:00-07:00"
                                         << "";
        QTest::newRow("letters in a prefix") << "watch prefix=8x"
                                             << "";
        QTest::newRow("watch of nothing") << "watch"
                                          << "";
        QTest::newRow("quota without user") << "quota prefix=3 calls=10"
                                            << "";
        QTest::newRow("unknown kind") << "toll-fraud prefix=89"
                                      << "";
        QTest::newRow("setting of another kind") << "burst days=3"
                                                 << "";
        QTest::newRow("burst of one call") << "burst calls=1"
                                           << "";
    }

    void rulesParse()
    {
        QFETCH(QString, line);
        QFETCH(QString, canonical);
        const AlertRules::Parsed p = AlertRules::parse(QStringLiteral("# comment\n\n") + line);
        if (canonical.isEmpty()) {
            QCOMPARE(p.rules.size(), 0);
            QCOMPARE(p.errors.size(), 1);
            QVERIFY2(p.errors.first().startsWith(QLatin1String("line 3: ")),
                qPrintable(p.errors.first()));
            return;
        }
        QVERIFY2(p.errors.isEmpty(), qPrintable(p.errors.join(QLatin1Char('\n'))));
        QCOMPARE(p.rules.size(), 1);
        QCOMPARE(p.rules.first().text(), canonical);
        // The canonical text is a rule that reads back as itself.
        QCOMPARE(AlertRules::parse(canonical).rules.first().text(), canonical);
    }

    void defaultsAndStoredRules()
    {
        const AlertRules::Parsed defaults = AlertRules::parse(AlertRules::defaultText());
        QVERIFY(defaults.errors.isEmpty());
        QCOMPARE(defaults.rules.size(), 5); // the quota is only an example
        CallArchive archive;
        QVERIFY(archive.open(freshArchive()));
        CallAlerts alerts(archive);
        QCOMPARE(alerts.rulesText(), AlertRules::defaultText());
        // A file with a bad line is refused whole; the rules stay.
        QVERIFY(!alerts.setRulesText(QStringLiteral("burst calls=5\nwatch prefix=\n")));
        QCOMPARE(alerts.lastError().kind, ArchiveError::Kind::Refused);
        QVERIFY(alerts.lastError().message.contains(QLatin1String("line 2")));
        QCOMPARE(alerts.rulesText(), AlertRules::defaultText());
        QVERIFY(alerts.setRulesText(QStringLiteral("# mine\r\nburst calls=5\r\n")));
        QCOMPARE(alerts.rulesText(), QStringLiteral("# mine\nburst calls=5\n"));

        // Shown in the reader's language: the same rules, the comments his,
        // none longer than 80 characters.
        CallArchive::Options italian;
        QVERIFY(
            italian.texts.loadLanguageFile(QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan")));
        CallArchive other(italian);
        QVERIFY(other.open(freshArchive()));
        const std::optional<QString> shown = CallAlerts(other).rulesText();
        QVERIFY(
            shown && shown->startsWith(QStringLiteral("# Regole di avviso di questo archivio")));
        const AlertRules::Parsed parsed = AlertRules::parse(*shown);
        QVERIFY(parsed.errors.isEmpty());
        QCOMPARE(parsed.rules.size(), defaults.rules.size());
        for (int i = 0; i < parsed.rules.size(); ++i)
            QCOMPARE(parsed.rules.at(i).text(), defaults.rules.at(i).text());
        for (const QString &line : shown->split(QLatin1Char('\n'))) {
            QVERIFY2(line.size() <= 80, qPrintable(line));
            QVERIFY2(
                !line.contains(QLatin1String("Calls")) && !line.contains(QLatin1String(" the ")),
                qPrintable(line));
        }
    }

    void quotaWarningAndAlert_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<int>>("warnedAndAlerted"); // call numbers in the month
        QTest::newRow("5 calls") << 5 << QList<int> { 4, 5 };
        QTest::newRow("1 call: the warning would be the alert") << 1 << QList<int> { 1, 1 };
        QTest::newRow("10 calls") << 10 << QList<int> { 8, 10 };
    }

    // Counted per calendar month: a new month starts from nothing.
    void quotaWarningAndAlert()
    {
        QFETCH(int, limit);
        QFETCH(QList<int>, warnedAndAlerted);
        CallArchive archive;
        QVERIFY(archive.open(freshArchive()));
        CallAlerts alerts(archive);
        QVERIFY(alerts.setRulesText(
            QStringLiteral("quota user=all prefix=3 calls=%1 warning=80").arg(limit)));
        QByteArray records;
        for (int i = 1; i <= 12; ++i) // users take turns: everyone's quota counts them all
            records += callAt(
                1 + i % 2, QStringLiteral("3330000%1").arg(i, 2, 10, QChar('0')), 4, i, 10, 0);
        records += callAt(1, QStringLiteral("3339999999"), 5, 1, 10, 0); // first of May
        records += callAt(1, QStringLiteral("0612345678"), 5, 2, 10, 0); // not mobile
        QVERIFY(archive.addRegister(batchOf(records)).complete);
        QList<int> days;
        for (const StoredAlert &a : listed(alerts))
            days << int(a.calledAt / 10000 % 100);
        QCOMPARE(days, warnedAndAlerted);
    }

    // The earlier call to the same country is looked for in the days before,
    // across the turn of a year too.
    void firstCallAbroadLooksBackItsDays()
    {
        CallArchive archive;
        QVERIFY(archive.open(freshArchive()));
        CallAlerts alerts(archive);
        QVERIFY(alerts.setRulesText(QStringLiteral("first-abroad days=90")));
        QByteArray records;
        records += callAt(1, "0033111", 10, 1, 10, 0, 2025); // France
        records += callAt(1, "0044111", 12, 20, 10, 0, 2025); // UK
        records += callAt(1, "0044222", 1, 10, 10, 0, 2026); // UK 21 days later: no
        records += callAt(1, "0033222", 1, 10, 11, 0, 2026); // France 101 days later: yes
        records += callAt(2, "0044333", 1, 10, 12, 0, 2026); // another user: yes
        records += callAt(1, "0012125550", 1, 11, 10, 0, 2026); // USA (code 1): yes
        records += callAt(1, "0013135550", 1, 11, 11, 0, 2026); // USA again: no
        records += callAt(1, "003531234", 1, 12, 10, 0, 2026); // Ireland (353), not France
        QVERIFY(archive.addRegister(batchOf(records, 2025)).complete);
        QStringList got;
        for (const StoredAlert &a : listed(alerts))
            got << a.digits;
        QCOMPARE(got,
            (QStringList {
                "0033111", "0044111", "0033222", "0044333", "0012125550", "003531234" }));
    }

    // One burst is one alert; calls apart by the window are none.
    void burstsAreAlertedOnce()
    {
        CallArchive archive;
        QVERIFY(archive.open(freshArchive()));
        CallAlerts alerts(archive);
        QVERIFY(alerts.setRulesText(QStringLiteral("burst calls=3 minutes=5")));
        QByteArray records;
        for (int m : { 0, 1, 2, 3, 4, 5, 6 }) // one run of 7 calls
            records += callAt(1, QStringLiteral("06%1").arg(m), 3, 2, 10, m);
        for (int m : { 30, 33, 36, 39 }) // every 3 minutes: never 3 within 5
            records += callAt(1, QStringLiteral("07%1").arg(m), 3, 2, 10, m);
        for (int m : { 0, 1, 2 }) // the same user's second run
            records += callAt(1, QStringLiteral("10%1").arg(m), 3, 2, 12, m);
        records += callAt(2, "081", 3, 2, 11, 0); // three in one minute
        records += callAt(2, "082", 3, 2, 11, 0);
        records += callAt(2, "083", 3, 2, 11, 0);
        records += callAt(3, "091", 3, 31, 23, 58); // over midnight and the month's end
        records += callAt(3, "092", 3, 31, 23, 59);
        records += callAt(3, "093", 4, 1, 0, 1);
        records += callAt(3, "094", 4, 2, 0, 1); // a day later: no burst
        records += callAt(3, "095", 4, 2, 0, 2);
        QVERIFY(archive.addRegister(batchOf(records)).complete);
        QStringList got;
        for (const StoredAlert &a : listed(alerts))
            got << a.digits;
        QCOMPARE(got, (QStringList { "062", "083", "102", "093" }));
    }

    // New rules apply to what comes; a recheck brings them to older calls,
    // acknowledging is once, and a batch taken out takes its alerts.
    // Page after page, each alert once and in the order of the whole list,
    // whether alerts are many beside the calls or few after many calls.
    void pagesGiveEveryAlertOnceInOrder_data()
    {
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("firstAlerted");
        QTest::newRow("many") << 24000 << 3 << 0;
        QTest::newRow("few after some calls") << 24000 << 97 << 21000;
        QTest::newRow("few after many calls") << 54000 << 97 << 52500;
    }
    void pagesGiveEveryAlertOnceInOrder()
    {
        QFETCH(int, calls);
        QFETCH(int, every);
        QFETCH(int, firstAlerted);
        CallArchive archive;
        QVERIFY(archive.open(freshArchive()));
        AlertFixture::checkPages(archive, calls, every, firstAlerted);
    }

    void recheckAcknowledgeAndRemoval()
    {
        CallArchive archive;
        QVERIFY(archive.open(freshArchive()));
        CallAlerts alerts(archive);
        // The same watch rule as the defaults': its alert is not raised again.
        QVERIFY(alerts.setRulesText(QStringLiteral("watch prefix=84,89")));
        const RegisterArchiveResult added = archive.addRegister(AlertFixture::batch());
        QCOMPARE(added.alertsRaised, qint64(1));
        QVERIFY(alerts.setRulesText(AlertFixture::rules()));
        // Only March, and in it nothing twice.
        const auto raised = alerts.recheck(202603010000, 202603312359);
        QVERIFY2(raised, qPrintable(alerts.lastError().message));
        QCOMPARE(*raised, qint64(AlertFixture::expected().size() - 2));
        QCOMPARE(alerts.alerts({})->size(), AlertFixture::expected().size() - 1);
        QCOMPARE(*alerts.recheck(std::nullopt, std::nullopt), qint64(1));

        const QList<StoredAlert> all = *alerts.alerts({});
        const QDateTime at(QDate(2026, 4, 1), QTime(8, 0), Qt::UTC);
        QCOMPARE(alerts.acknowledge({ all.at(0).id, all.at(1).id }, "anna", at), qint64(2));
        QCOMPARE(alerts.acknowledge({ all.at(1).id, all.at(2).id }, "bruno", at), qint64(1));
        QCOMPARE(alerts.alerts({})->size(), all.size() - 3);
        AlertFilter everything;
        everything.unacknowledgedOnly = false;
        const QList<StoredAlert> after = *alerts.alerts(everything);
        QCOMPARE(after.size(), all.size());
        QCOMPARE(after.at(1).acknowledgedBy, QStringLiteral("anna"));
        QCOMPARE(after.at(1).acknowledgedAt, at);
        AlertFilter bursts = everything;
        bursts.kind = AlertRule::Kind::Burst;
        QCOMPARE(alerts.alerts(bursts)->size(), 1);

        QVERIFY(archive.removeBatch(added.downloadId));
        QCOMPARE(alerts.alerts(everything)->size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCallAlerts)
#include "tst_callalerts.moc"
