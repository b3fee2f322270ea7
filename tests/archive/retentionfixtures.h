#pragma once

#include "archive/accesslog.h"
#include "archive/archivedialect.h"
#include "archive/callarchive.h"
#include "archive/callcategories.h"
#include "archive/callsummary.h"
#include "archive/packedcalltime.h"
#include "archive/registerbatch.h"
#include "archive/retention.h"
#include "lang/extratexts.h"
#include "record/devicedate.h"
#include "record/recorddecoder.h"
#include "viewer/callview.h"

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QString>
#include <QtTest>

// Two years of calls of two devices, a retention policy applied to them, and
// what must hold after: the counts as they were, the numbers shorter by what
// the policy hides, the old calls gone, a dry run changing nothing.
namespace RetentionFixtures {

struct FixtureCall {
    QDate day;
    int user;
    QString digits;
};

// A record of a call at 09:30 whose digits are written as the device writes them.
inline QByteArray record(const FixtureCall &c)
{
    QByteArray r(16, '\0');
    r[0] = char(c.user);
    r[1] = char(c.digits.size());
    r[2] = char(GiorniMese(quint8(c.day.month()), qint16(c.day.year())) - c.day.day() + 1);
    r[3] = char(13 - c.day.month());
    r[4] = char(24 - 9);
    r[5] = char(60 - 30);
    for (int k = 0; k < c.digits.size() && k < 20; ++k) {
        const int nibble = c.digits.at(k).digitValue();
        const int at = 6 + k / 2;
        r[at] = char(k % 2 == 0 ? (quint8(r.at(at)) & 0x0F) | (nibble << 4)
                                : (quint8(r.at(at)) & 0xF0) | nibble);
    }
    return r;
}

// Calls on the 3rd, 14th and 25th of every month of 2024 and 2025, to
// numbers of three categories and one without.
inline QList<FixtureCall> twoYears(int seed)
{
    const QStringList numbers = { "0612345678", "3331234567", "0044207946", "5550001111" };
    QList<FixtureCall> out;
    int n = seed;
    for (QDate month(2024, 1, 1); month.year() < 2026; month = month.addMonths(1))
        for (int day : { 3, 14, 25 })
            for (int i = 0; i < 2; ++i, ++n)
                out.append({ QDate(month.year(), month.month(), day), 1 + n % 4,
                    numbers.at(n % numbers.size()).left(9) + QString::number(n % 10) });
    return out;
}

inline RegisterBatch batchOf(const QString &device, const QList<FixtureCall> &calls)
{
    RegisterBatch b;
    b.device = device;
    b.year = calls.first().day.year();
    for (const FixtureCall &c : calls)
        b.records += record(c);
    return b;
}

inline CallArchive::Options optionsOn(const QDate &today)
{
    CallArchive::Options o;
    o.today = [today] { return today; };
    return o;
}

// The totals a report of the filter shows, read as the viewer reads them.
inline QString totalsText(CallArchive &archive, const CallFilter &f)
{
    const CallCategories categories(
        CallCategories::defaultRules(ExtraTexts()), QStringLiteral("?"));
    const EntryNameBook names;
    const CallViewQuery query(categories, names);
    QString error;
    const std::optional<CallTotals> t = readTotals(archive.database(), query, f, &error);
    if (!t)
        return QStringLiteral("error: ") + error;
    QString out = QStringLiteral("total %1;").arg(t->total());
    for (auto [user, n] : t->perDeviceUser().asKeyValueRange())
        out += QStringLiteral(" %1/%2=%3").arg(user.first).arg(user.second).arg(n);
    out += QStringLiteral("; categories");
    for (qint64 n : t->perCategory())
        out += QStringLiteral(" %1").arg(n);
    out += QStringLiteral("; months");
    for (auto [month, n] : t->perMonth().asKeyValueRange())
        out += QStringLiteral(" %1=%2").arg(month).arg(n);
    out += QStringLiteral("; days");
    for (auto [day, n] : t->perPeriodByCategory(false).asKeyValueRange()) {
        out += QStringLiteral(" %1:").arg(day);
        for (qint64 c : n)
            out += QString::number(c) + QLatin1Char(',');
    }
    return out;
}

inline QList<CallFilter> periods()
{
    QList<CallFilter> out(4);
    out[1].setDays(QDate(2024, 1, 1), QDate(2024, 12, 31));
    out[2].setDays(QDate(2025, 1, 10), QDate(2025, 8, 20));
    out[3].device = QStringLiteral("B");
    out[3].users = { 2, 3 };
    return out;
}

struct StoredCall {
    QString device;
    qint64 calledAt;
    QString digits;
    int hidden; // -1: none
    QByteArray raw;
};

inline QList<StoredCall> stored(CallArchive &archive)
{
    QList<StoredCall> out;
    QSqlQuery q(archive.database());
    q.exec("SELECT d.name, r.called_at, r.digits, COALESCE(r.hidden, -1), r.raw FROM records r "
           "JOIN devices d ON d.id = r.device_id ORDER BY r.id");
    while (q.next())
        out.append({ q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toString(),
            q.value(3).toInt(), q.value(4).toByteArray() });
    return out;
}

inline qint64 packed(const QDate &d)
{
    return PackedCallTime(d, 0, 0).value();
}

inline void checkTotals(CallArchive &archive, const QStringList &before)
{
    const QList<CallFilter> filters = periods();
    for (int i = 0; i < filters.size(); ++i)
        QCOMPARE(totalsText(archive, filters.at(i)), before.at(i));
}

// The whole story on one empty archive at location.
inline void checkRetention(const QString &location)
{
    const QDate today(2026, 1, 15);
    const QList<FixtureCall> a = twoYears(0), b = twoYears(1);
    {
        CallArchive archive(optionsOn(today));
        QVERIFY2(archive.open(location), qPrintable(archive.lastError().message));
        // A's first calls, a few of B's and the rest of each: a step of A's
        // old calls holds B's calls, and the alert of B's call abroad, between
        // them.
        QVERIFY(archive.addRegister(batchOf("A", a.mid(0, 20))).complete);
        QVERIFY(archive.addRegister(batchOf("B", b.mid(0, 5))).complete);
        QVERIFY(archive.addRegister(batchOf("A", a)).complete);
        QVERIFY(archive.addRegister(batchOf("B", b)).complete);
        QCOMPARE(archive.retentionPolicies()->size(), 0);
    }
    CallArchive::Options options = optionsOn(today);
    options.applyRetention = false;
    CallArchive archive(options);
    QVERIFY(archive.open(location));
    QStringList before;
    for (const CallFilter &f : periods())
        before << totalsText(archive, f);
    QVERIFY2(before.first().startsWith(QLatin1String("total 288;")), qPrintable(before.first()));

    // The whole archive: whole for 6 months, counts only after 12, three
    // digits hidden; device B: whole for 3 months, masked for good, four digits.
    RetentionPolicy wide { QString(), 6, 12, 3 };
    RetentionPolicy ofB { QStringLiteral("B"), 3, std::nullopt, 4 };
    QVERIFY(archive.setRetentionPolicy(wide));
    QVERIFY(archive.setRetentionPolicy(ofB));
    QCOMPARE(*archive.retentionPolicies(), (QList<RetentionPolicy> { wide, ofB }));
    // Refused before anything is stored.
    QVERIFY(!archive.setRetentionPolicy({ QString(), 12, 6, 3 }));
    QCOMPARE(archive.lastError().kind, ArchiveError::Kind::Refused);
    QVERIFY(!archive.setRetentionPolicy({ QString(), 6, 12, 5 }));

    const QDate maskA(2025, 7, 15), reduceA(2025, 1, 15), maskB(2025, 10, 15);
    qint64 reducedA = 0, maskedA = 0, maskedB = 0;
    for (const FixtureCall &c : a)
        c.day < reduceA ? ++reducedA : c.day < maskA ? ++maskedA : 0;
    for (const FixtureCall &c : b)
        maskedB += c.day < maskB;

    const QList<StoredCall> whole = stored(archive);
    const std::optional<RetentionOutcome> dry = archive.applyRetention(false);
    QVERIFY2(dry, qPrintable(archive.lastError().message));
    QCOMPARE(dry->devices.size(), 2);
    QCOMPARE(dry->devices[0].device, QStringLiteral("A"));
    QCOMPARE(dry->devices[0].reduced, reducedA);
    QCOMPARE(dry->devices[0].masked, maskedA);
    QCOMPARE(dry->devices[1].policy, ofB);
    QCOMPARE(dry->devices[1].reduced, qint64(0));
    QCOMPARE(dry->devices[1].masked, maskedB);
    QVERIFY(stored(archive).size() == whole.size());
    QCOMPARE(stored(archive).first().raw, whole.first().raw);

    // The alerts the default rules raised on calls the run deletes.
    const auto alertsCount = [&archive](const QString &sql) {
        QSqlQuery q(archive.database());
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    };
    const qint64 doomedAlerts = alertsCount(
        QStringLiteral("SELECT COUNT(*) FROM alerts a JOIN records r ON r.id = a.record_id JOIN "
                       "devices d ON d.id = r.device_id WHERE d.name = 'A' AND r.called_at < %1")
            .arg(packed(reduceA)));
    const qint64 allAlerts = alertsCount(QStringLiteral("SELECT COUNT(*) FROM alerts"));
    QVERIFY(doomedAlerts > 0);

    // Small steps, each a write of its own.
    int steps = 0;
    RewriteSteps small;
    small.size = 40;
    // Each step's line is in the log as soon as the step is: a run cut short
    // leaves the lines of what it did.
    QList<qsizetype> linesAfterStep;
    small.after = [&] {
        ++steps;
        linesAfterStep << AccessLog::read(archive).value_or(QList<AccessEntry>()).size();
    };
    const std::optional<RetentionOutcome> done = archive.applyRetention(true, small);
    QVERIFY2(done, qPrintable(archive.lastError().message));
    QCOMPARE(done->reduced(), dry->reduced());
    QCOMPARE(done->masked(), dry->masked());
    QVERIFY(steps > 5);
    // The alerts of the deleted calls went with them; the policies and the
    // run are in the access log, with what the run changed.
    QCOMPARE(alertsCount(QStringLiteral("SELECT COUNT(*) FROM alerts")), allAlerts - doomedAlerts);
    const std::optional<QList<AccessEntry>> logged = AccessLog::read(archive);
    QVERIFY(logged);
    QStringList actions;
    for (const AccessEntry &e : *logged)
        actions << AccessLog::actionName(e.action);
    QVERIFY(actions.size() > 3);
    QCOMPARE(actions.mid(0, 2), QStringList({ "policy-changed", "policy-changed" }));
    QCOMPARE(actions.mid(2), QStringList(actions.size() - 2, QStringLiteral("retention-run")));
    QCOMPARE(linesAfterStep.first(), qsizetype(3));
    QCOMPARE(linesAfterStep.last(), logged->size());
    qint64 loggedMasked = 0, loggedReduced = 0;
    for (const AccessEntry &e : logged->mid(2)) {
        const std::optional<AccessDetails> d = AccessDetails::read(e.details);
        QVERIFY2(d && d->kind() == AccessDetails::Kind::RetentionStep, qPrintable(e.details));
        for (const QJsonValue &v : d->values().value(QLatin1String("devices")).toArray()) {
            const QJsonObject c = v.toObject();
            if (c.value(QLatin1String("device")).toString() != QLatin1String("A"))
                continue;
            QCOMPARE(c.value(QLatin1String("digits")).toInt(), 3);
            loggedMasked += c.value(QLatin1String("masked")).toInteger();
            loggedReduced += c.value(QLatin1String("reduced")).toInteger();
        }
    }
    QCOMPARE(loggedMasked, maskedA);
    QCOMPARE(loggedReduced, reducedA);

    const QList<StoredCall> after = stored(archive);
    QCOMPARE(after.size(), whole.size() - reducedA);
    for (const StoredCall &c : after) {
        const bool onA = c.device == QLatin1String("A");
        QVERIFY(!onA || c.calledAt >= packed(reduceA));
        const bool masked = c.calledAt < packed(onA ? maskA : maskB);
        const int hidden = masked ? (onA ? 3 : 4) : -1;
        QCOMPARE(c.hidden, hidden);
        QCOMPARE(c.digits.size(), masked ? 10 - hidden : 10);
        // The raw record holds no more than the number does.
        qint16 year = 2024;
        RecordDecoder decoder(year);
        QCOMPARE(decoder.decodeCall(c.raw).digits, c.digits);
    }
    checkTotals(archive, before);

    // "Number contains" sees only what is shown: four digits hidden (B's
    // depth, the deepest), counting those retention deleted.
    {
        const CallCategories categories(CallCategories::defaultRules(ExtraTexts()), "?");
        const EntryNameBook names;
        const CallViewQuery query(categories, names);
        const auto matching = [&](const QString &text, bool full) {
            CallFilter f;
            f.numberContains = text;
            f.fullNumbers = full;
            qint64 n = 0;
            forEachRow(archive.database(), query, f, nullptr,
                [&n](qint64, const QString &, int, const QString &, int, int) { return ++n > 0; });
            return n;
        };
        QCOMPARE(query.maskDigits(), 3); // not yet followed
        QCOMPARE(matching("2345", false), qint64(0));
        QCOMPARE(query.maskDigits(), 4);
        QVERIFY(matching("1234", false) > 0);
        QVERIFY(matching("2345", true) > 0);
    }

    // Done once: a second run finds nothing, and the device's register sent
    // again adds nothing though its first calls are masked or gone.
    const std::optional<RetentionOutcome> again = archive.applyRetention(true);
    QVERIFY(again && again->masked() == 0 && again->reduced() == 0);
    for (const auto &[device, calls] : { std::pair { "A", a }, std::pair { "B", b } }) {
        const RegisterArchiveResult r = archive.addRegister(batchOf(device, calls));
        QVERIFY2(r.complete, qPrintable(r.error.message));
        QCOMPARE(r.added, qint64(0));
        QVERIFY(!r.newSeries);
    }

    // Counted again by other categories and back: the deleted calls' counts
    // come back with them.
    const ArchiveDialect &dialect = archive.dialect();
    QVERIFY(CallSummary::keepBy(archive.database(), dialect, { "0", "3" }));
    QVERIFY(CallSummary::keepBy(archive.database(), dialect,
        categoryPrefixes(CallCategories(CallCategories::defaultRules(ExtraTexts()), "?"))));
    checkTotals(archive, before);

    // A deeper mask later takes one digit more of the masked numbers; the
    // view shows the hidden digits as x without hiding more.
    wide.maskDigits = 4;
    QVERIFY(archive.setRetentionPolicy(wide));
    QCOMPARE(Retention::viewMaskDigits(archive.database()), 4);
    const std::optional<RetentionOutcome> deeper = archive.applyRetention(true);
    QVERIFY(deeper);
    QCOMPARE(deeper->devices[0].masked, maskedA);
    QCOMPARE(deeper->devices[1].masked, qint64(0));
    for (const StoredCall &c : stored(archive))
        if (c.hidden > 0)
            QCOMPARE(c.digits.size(), 6);

    // Opening applies the policy by itself; without a policy nothing goes.
    QVERIFY(archive.clearRetentionPolicy("B"));
    QCOMPARE(archive.retentionPolicies()->size(), 1);
    archive.close();
    CallArchive later(optionsOn(today.addMonths(1)));
    QVERIFY(later.open(location));
    QVERIFY2(later.lastRetention(), qPrintable(later.lastRetentionError()));
    QVERIFY(later.lastRetention()->reduced() > 0);
    QVERIFY(later.clearRetentionPolicy(QString()));
    QCOMPARE(later.retentionPolicies()->size(), 0);
    checkTotals(later, before);
}

// Another program's import goes in between two steps of a run, and a
// call without a real date ages from when it was archived.
inline void checkImportsBetweenSteps(const QString &file)
{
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

} // namespace RetentionFixtures
