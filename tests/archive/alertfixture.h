#pragma once

#include "archive/alertkey.h"
#include "archive/callalerts.h"
#include "archive/callarchive.h"
#include "record/devicedate.h"

#include <QByteArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QtTest>

// A register crafted for the alert rules: office calls that raise nothing, one
// premium call, a burst of 12 calls in 12 minutes, a first call abroad (and a
// second to the same country that is no first), an emergency call and a call
// on Saturday night, a monthly quota crossed, a call on a public holiday.
namespace AlertFixture {

// The record of one call at a given time (every date field counted down).
inline QByteArray callAt(
    int user, const QString &digits, int month, int day, int hour, int minute, int year = 2026)
{
    QByteArray r(16, '\0');
    r[0] = char(user);
    r[1] = char(digits.size());
    r[2] = char(GiorniMese(quint8(month), qint16(year)) - day + 1);
    r[3] = char(13 - month);
    r[4] = char(24 - hour);
    r[5] = char(60 - minute);
    for (int i = 0; i < digits.size(); ++i) {
        const char c = digits.at(i).toLatin1();
        const int nibble = c == '*' ? 11 : c == '#' ? 12 : c - '0';
        r[6 + i / 2] = char(quint8(r[6 + i / 2]) | (i % 2 ? nibble : nibble << 4));
    }
    return r;
}

// March 2026: the 2nd is a Monday, the 7th a Saturday; 2 June is Republic Day.
inline QByteArray records()
{
    QByteArray r;
    r += callAt(1, "0612345678", 3, 2, 9, 0);
    r += callAt(1, "0298765432", 3, 2, 10, 0);
    r += callAt(1, "0612340000", 3, 3, 11, 0);
    r += callAt(2, "899123456", 3, 3, 15, 0); // premium
    for (int i = 0; i < 12; ++i) // one burst: 12 calls in 12 minutes
        r += callAt(4, QStringLiteral("0655500%1").arg(i, 2, 10, QLatin1Char('0')), 3, 4, 14, i);
    r += callAt(5, "00441234567", 3, 5, 12, 0); // first call to the UK
    r += callAt(5, "00449876543", 3, 5, 12, 30); // the UK again: no first
    r += callAt(2, "112", 3, 7, 22, 0); // emergency: information only
    r += callAt(1, "0612345678", 3, 7, 23, 30); // Saturday night
    for (int i = 0; i < 5; ++i) // quota of 5 mobile calls: warned at the 4th
        r += callAt(3, QStringLiteral("333123456%1").arg(i), 3, 9, 9, i * 10);
    r += callAt(1, "0612345678", 6, 2, 10, 0); // a holiday
    return r;
}

inline RegisterBatch batch(const QString &device = QStringLiteral("Sede"))
{
    RegisterBatch b;
    b.device = device;
    b.year = 2026;
    b.records = records();
    return b;
}

// The defaults and a quota for user 3.
inline QString rules()
{
    return AlertRules::defaultText() + QStringLiteral("quota user=3 prefix=3 calls=5 warning=80\n");
}

// Each alert as "YYYYMMDDhhmm user rule-kind level".
inline QStringList expected()
{
    return {
        "202603031500 2 watch 2",
        "202603041409 4 burst 2",
        "202603051200 5 first-abroad 2",
        "202603072200 2 emergency 0",
        "202603072330 1 out-of-hours 2",
        "202603090930 3 quota 1",
        "202603090940 3 quota 2",
        "202606021000 1 out-of-hours 2",
    };
}

// The same as vocardctl and the alert command write them (built-in names).
inline QStringList expectedLines()
{
    return {
        "2026-03-03 15:00\t2 User 2\tWatched numbers: prefix=84,89\t899123xxx",
        "2026-03-04 14:09\t4 User 4\tBurst of calls: calls=10 minutes=10\t065550xxx",
        "2026-03-05 12:00\t5 User 5\tFirst call abroad\t00441234xxx",
        "2026-03-07 22:00\t2 User 2\tEmergency call\txxx",
        "2026-03-07 23:30\t1 User 1\tOut of hours\t0612345xxx",
        "2026-03-09 09:30\t3 User 3\tMonthly quota 80 %: user=3 prefix=3 calls=5 "
        "warning=80\t3331234xxx",
        "2026-03-09 09:40\t3 User 3\tMonthly quota 100 %: user=3 prefix=3 calls=5 "
        "warning=80\t3331234xxx",
        "2026-06-02 10:00\t1 User 1\tOut of hours\t0612345xxx",
    };
}

inline QStringList shown(const QList<StoredAlert> &alerts)
{
    QStringList out;
    for (const StoredAlert &a : alerts)
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(a.calledAt)
                   .arg(a.user)
                   .arg(a.rule.section(QLatin1Char(' '), 0, 0))
                   .arg(int(a.level));
    return out;
}

// The register archived: exactly the expected alerts, once; the same register
// again, and the rules applied again to the whole archive, add none.
inline void check(CallArchive &archive)
{
    CallAlerts alerts(archive);
    QVERIFY2(alerts.setRulesText(rules()), qPrintable(alerts.lastError().message));
    const RegisterArchiveResult first = archive.addRegister(batch());
    QVERIFY2(first.complete, qPrintable(first.error.message));
    QVERIFY2(first.alertsError.isEmpty(), qPrintable(first.alertsError));
    const auto listed = alerts.alerts({});
    QVERIFY2(listed, qPrintable(alerts.lastError().message));
    QCOMPARE(shown(*listed), expected());
    QCOMPARE(first.alertsRaised, qint64(expected().size()));
    QVERIFY(first.summary().contains(QStringLiteral("%1 new alerts").arg(expected().size())));
    AlertFilter ofBatch;
    ofBatch.batch = first.downloadId;
    QCOMPARE(alerts.alerts(ofBatch)->size(), expected().size());

    const RegisterArchiveResult again = archive.addRegister(batch());
    QVERIFY(again.complete);
    QCOMPARE(again.alertsRaised, qint64(0));
    const auto recheck = alerts.recheck(std::nullopt, std::nullopt);
    QVERIFY2(recheck, qPrintable(alerts.lastError().message));
    QCOMPARE(*recheck, qint64(0));
    QCOMPARE(shown(*alerts.alerts({})), expected());
}

// Page after page, the alerts of a filter come each once and in the order of
// the whole list, whether they are many beside the calls (a page among the
// next calls) or few after many calls (read from the alerts): the dated ones
// after those of calls without a date. Of calls, one in every is alerted,
// none before the call firstAlerted.
inline void checkPages(CallArchive &archive, int calls, int every, int firstAlerted)
{
    CallAlerts alerts(archive);
    QVERIFY(alerts.setRulesText(QStringLiteral("watch prefix=899")));
    QByteArray records;
    const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
    for (int i = 0; i < calls; ++i) {
        const QDateTime at = start.addSecs(qint64(i) * 120);
        const bool alerted = i >= firstAlerted && i % every == 0;
        records += callAt(1 + i % 7, alerted ? "899123" : "0612345", at.date().month(),
            at.date().day(), at.time().hour(), at.time().minute());
    }
    for (int i = 0; i < 5; ++i) // no date: a month the device cannot have
        records += callAt(2, "899555", 0, 1, 10, i);
    RegisterBatch b = batch();
    b.records = records;
    const RegisterArchiveResult added = archive.addRegister(b);
    QVERIFY2(added.complete && added.alertsError.isEmpty(), qPrintable(added.alertsError));

    AlertFilter all;
    all.unacknowledgedOnly = false;
    // A period that begins before the first alert and ends before the calls.
    const auto packed = [](const QDateTime &t) {
        return t.toString(QStringLiteral("yyyyMMddhhmm")).toLongLong();
    };
    AlertFilter period = all;
    period.from = packed(start.addSecs(qint64(std::max(0, firstAlerted - 3000)) * 120));
    period.to = packed(start.addSecs(qint64(calls - 1000) * 120));
    AlertFilter oneUser = all;
    oneUser.user = 2;
    oneUser.kind = AlertRule::Kind::Watch;
    for (const AlertFilter &filter : { all, period, oneUser }) {
        const QList<StoredAlert> whole = alerts.alerts(filter).value_or(QList<StoredAlert>());
        QVERIFY(!whole.isEmpty());
        QCOMPARE(whole.first().calledAt == 0, !filter.from);
        QList<StoredAlert> paged;
        std::optional<AlertPagePosition> after;
        for (int pages = 0; pages < 10000; ++pages) {
            const auto page = CallAlerts::readPage(archive.database(), filter, after, 40);
            QVERIFY(page);
            paged += *page;
            if (page->size() < 40)
                break;
            after = CallAlerts::positionOf(page->constLast());
        }
        QCOMPARE(paged.size(), whole.size());
        for (int i = 0; i < whole.size(); ++i)
            QCOMPARE(paged.at(i).id, whole.at(i).id);
    }
}

// An archive of the version before alerts kept their kind (9), made from
// this one's alerts: the rule's text in each alert, the time raised as text.
inline bool toVersion9(CallArchive &archive)
{
    const bool sqlite = archive.dialect().engine == ArchiveDialect::Engine::Sqlite;
    const QString id = QLatin1String(
        sqlite ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    const QString raised = sqlite
        ? QStringLiteral("strftime('%Y-%m-%dT%H:%M:%SZ', a.raised_at, 'unixepoch')")
        : QStringLiteral("to_char(to_timestamp(a.raised_at) AT TIME ZONE 'UTC', "
                         "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')");
    const QStringList statements {
        QStringLiteral("CREATE TABLE alerts_old (id %1, record_id BIGINT NOT NULL, rule "
                       "VARCHAR(1000) NOT NULL, level SMALLINT NOT NULL, device_id INTEGER NOT "
                       "NULL REFERENCES devices(id), user_no SMALLINT NOT NULL, called_at BIGINT, "
                       "batch_id BIGINT, raised_at VARCHAR(32) NOT NULL, acknowledged_by "
                       "VARCHAR(200), acknowledged_at VARCHAR(32), UNIQUE (record_id, rule, "
                       "level))")
            .arg(id),
        QStringLiteral("INSERT INTO alerts_old(id, record_id, rule, level, device_id, user_no, "
                       "called_at, batch_id, raised_at, acknowledged_by, acknowledged_at) SELECT "
                       "a.id, a.record_id, t.content, a.level, r.device_id, r.user_no, "
                       "r.called_at, a.batch_id, %1, a.acknowledged_by, a.acknowledged_at FROM "
                       "alerts a JOIN alert_rule_texts t ON t.id = a.rule_id JOIN records r ON "
                       "r.id = a.record_id")
            .arg(raised),
        QStringLiteral("DROP TABLE alerts"),
        QStringLiteral("DROP TABLE alert_rule_texts"),
        QStringLiteral("ALTER TABLE alerts_old RENAME TO alerts"),
        QStringLiteral("CREATE INDEX alerts_called_at ON alerts (called_at)"),
        QStringLiteral("ALTER TABLE downloads DROP COLUMN alerts_due"),
        QStringLiteral("ALTER TABLE access_log DROP COLUMN db_user"),
        QStringLiteral("ALTER TABLE access_log DROP COLUMN line_hash"),
        QStringLiteral("ALTER TABLE devices DROP COLUMN clock_set_at"),
        QStringLiteral("DELETE FROM schema_version"),
        QStringLiteral("INSERT INTO schema_version(version) VALUES (9)"),
    };
    QSqlQuery q(archive.database());
    for (const QString &statement : statements)
        if (!q.exec(statement)) {
            qWarning() << statement << q.lastError().text();
            return false;
        }
    return true;
}

// The fixture's alerts, one acknowledged, in an archive of version 9, come
// through the upgrade whole: the same calls, lines, kinds and times; the rules
// raise none of them again. Each alert's number is then its call's, rule's and
// level's. location: where archive is, to open it again.
inline void checkUpgradeFromVersion9(CallArchive &archive, const QString &location)
{
    check(archive);
    CallAlerts alerts(archive);
    const QList<StoredAlert> before = *alerts.alerts({});
    QVERIFY(alerts.acknowledge({ before.at(2).id }, QStringLiteral("anna")));
    const QList<StoredAlert> acknowledged = *alerts.alerts({});
    QVERIFY(toVersion9(archive));
    archive.close();
    QVERIFY2(archive.open(location), qPrintable(archive.lastError().message));
    CallAlerts upgraded(archive);
    const std::optional<QList<StoredAlert>> after = upgraded.alerts({});
    QVERIFY2(after, qPrintable(upgraded.lastError().message));
    QCOMPARE(after->size(), acknowledged.size());
    for (int i = 0; i < after->size(); ++i) {
        const StoredAlert &a = after->at(i), &b = acknowledged.at(i);
        QCOMPARE(a.recordId, b.recordId);
        QCOMPARE(a.id, AlertKey::of(a.recordId, a.ruleId, int(a.level)));
        QCOMPARE(a.kind, b.kind);
        QCOMPARE(a.rule, b.rule);
        QCOMPARE(a.warnPercent, b.warnPercent);
        QCOMPARE(a.level, b.level);
        QCOMPARE(a.raisedAt, b.raisedAt);
        QCOMPARE(a.acknowledgedBy, b.acknowledgedBy);
    }
    QCOMPARE(*upgraded.recheck(std::nullopt, std::nullopt), qint64(0));
}

} // namespace AlertFixture
