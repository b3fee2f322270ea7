/*
 * Turns the calls and alerts a filter takes into a CallReportData of finished texts, tables and
 * chart labels. Both public builders take a read snapshot and let composeTotals fill the heading
 * lines, the totals and the tables counted from them; buildCallReport then adds the itemised calls
 * and the alerts on the same connection. A failure to read the totals or the calls gives no report
 * at all, while a failure to read alerts only leaves their part out.
 */
#include "viewer/callreport.h"

#include "archive/archivedcall.h"
#include "archive/callalerts.h"
#include "viewer/alertlines.h"

#include "archive/archivedialect.h"
#include "archive/archivekeys.h"
#include "archive/archivetransaction.h"
#include "lang/extratexts.h"
#include "viewer/viewerkeys.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <tuple>

namespace {

using K = ViewerKey;

// Splits the key by division: 202403 gives 2024 and 3, shown as 2024-03. Zero or less stands for
// calls without a date.
QString monthText(int yyyymm, const QString &noDate)
{
    if (yyyymm <= 0)
        return noDate;
    return QStringLiteral("%1-%2")
        .arg(yyyymm / 100, 4, 10, QLatin1Char('0'))
        .arg(yyyymm % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

QString reportPeriodText(const CallFilter &filter, const ExtraTexts &texts)
{
    if (!filter.from && !filter.to)
        return texts.text(K::NomePeriodoTutto);
    // An open end stays blank beside the dash, so a period with only a beginning reads as its date
    // and a dash. The times of the filter are not shown.
    const QString from = filter.from ? filter.from->date().toString(Qt::ISODate) : QString();
    const QString to = filter.to ? filter.to->date().toString(Qt::ISODate) : QString();
    return from + QStringLiteral(" \u2013 ") + to;
}

QStringList shortMonthNames(const QString &text)
{
    const QStringList names = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Anything but twelve names would shift the months against their names, so the numbers 01 to
    // 12 are used instead.
    if (names.size() == 12)
        return names;
    QStringList numbers;
    for (int m = 1; m <= 12; ++m)
        numbers << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    return numbers;
}

// Keys are yyyymm by month and yyyymmdd by day, and the labels come out in the order of the keys.
// By month, 202403 gives the third name and 2024.
QStringList chartPeriodLabels(const QList<int> &keys, bool byMonth, const QStringList &monthNames)
{
    // A month outside the list falls back to its number rather than failing.
    const auto month = [&](int m) { return monthNames.value(m - 1, QString::number(m)); };
    QStringList labels;
    if (byMonth) {
        for (int key : keys)
            labels << month(key % 100) + QLatin1Char(' ') + QString::number(key / 100);
        return labels;
    }
    bool oneMonth = true;
    // Compared with the year included, so March of two years is not one month. For 20240305 the
    // key is 202403; the label is 05 alone when all days share it, else 05 and the third month
    // name.
    for (int key : keys)
        oneMonth = oneMonth && key / 100 == keys.first() / 100;
    for (int key : keys) {
        const QString day = QStringLiteral("%1").arg(key % 100, 2, 10, QLatin1Char('0'));
        labels << (oneMonth ? day : day + QLatin1Char(' ') + month(key / 100 % 100));
    }
    return labels;
}

// Up to 62 days between the first and the last day are charted by day, more by month: from
// 2024-01-01, an end on 2024-03-03 is 62 days on and stays by day, 2024-03-04 is 63 and goes by
// month.
bool chartByMonthFor(const CallFilter &filter, const CallTotals &totals)
{
    if (filter.from && filter.to)
        return filter.from->date().daysTo(filter.to->date()) > 62;
    // With an end left open, the first and last days that have calls stand in for the period; the
    // map keeps its keys sorted, so they are its first and last keys.
    const QMap<int, QVector<qint64>> days = totals.perPeriodByCategory(false);
    if (days.isEmpty())
        return false;
    const auto date = [](int d) { return QDate(d / 10000, d / 100 % 100, d % 100); };
    return date(days.firstKey()).daysTo(date(days.lastKey())) > 62;
}

namespace {

// The calls per device, user and name, in the order of the days the names
// first held from: the name and the count. A name held twice (a user renamed
// and back) is one line.
QMap<std::tuple<QString, int, int>, QPair<QString, qint64>> perUserName(
    const CallTotals &totals, const EntryNameBook &names)
{
    // Two passes: this map merges by name, and the one after it is keyed by the day the name
    // began, which gives the order of the lines. For a user named A, then B, then A again, both
    // stretches of A add up in one line that keeps the earlier beginning and so comes before B.
    QMap<std::tuple<QString, int, QString>, QPair<int, qint64>> byName;
    for (const CallTotals::Cell &c : totals.cells) {
        // The day becomes a time at its start: 20240305 turns into 202403050000. That no longer
        // fits an int, hence the cast before the multiplication. The calls of a day all go to the
        // name held at that time.
        const EntryNameBook::Held held = names.held(c.device, c.user, qint64(c.day) * 10000);
        const auto key = std::make_tuple(c.device, c.user, held.name);
        auto it = byName.find(key);
        if (it == byName.end())
            it = byName.insert(key, { held.from, 0 });
        it->first = std::min(it->first, held.from);
        it->second += c.calls;
    }
    QMap<std::tuple<QString, int, int>, QPair<QString, qint64>> out;
    // The name is not part of this key, and insert replaces on an equal key, so the names of one
    // user on a device must differ in the time they were first held from.
    for (auto it = byName.constBegin(); it != byName.constEnd(); ++it)
        out.insert(std::make_tuple(std::get<0>(it.key()), std::get<1>(it.key()), it->first),
            { std::get<2>(it.key()), it->second });
    return out;
}

} // namespace

namespace {

std::optional<CallReportData> composeTotals(QSqlDatabase db, const CallViewQuery &query,
    const CallReportRequest &request, const ExtraTexts &texts, QString *error)
{
    query.followArchive(db);
    const std::optional<CallTotals> totals = readTotals(db, query, request.filter, error);
    if (!totals)
        return std::nullopt;
    const CallFilter &f = request.filter;
    const EntryNameBook &names = query.names();
    CallReportData r;
    r.title = texts.text(K::TitoloRapporto);
    // The order of these lines matters: the users' line is later inserted at position 2, which is
    // after the period and before the masking.
    r.lines << texts.text(K::DescrRapportoDispositivo) + QLatin1Char(' ')
            + (f.device.isEmpty() ? texts.text(K::NomeTuttiDispositivi) : f.device);
    r.lines << texts.text(K::DescrRapportoPeriodo) + QLatin1Char(' ')
            + (request.periodText.isEmpty() ? reportPeriodText(f, texts) : request.periodText);
    r.lines << texts.text(f.fullNumbers ? K::MessNumeriCompleti
            : query.maskDigits() >= 4   ? K::MessNumeriMascherati4
                                        : K::MessNumeriMascherati);
    const QDateTime created
        = request.createdAt.isValid() ? request.createdAt : QDateTime::currentDateTime();
    r.lines << texts.text(K::MessCreato).arg(created.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    r.noCalls = texts.text(K::MessNessunaChiamata);
    r.pageText = texts.text(K::MessPagina);
    r.totals = *totals;
    r.categoryNames = query.categories().names();
    // Colours run parallel to categoryNames, one for each index.
    for (int c = 0; c < r.categoryNames.size(); ++c)
        r.categoryColours << query.categories().colour(c);

    const QString calls = texts.text(ArchiveKey::ColChiamate);
    const QString total = texts.text(K::NomeTotale);
    const QString noDate = texts.text(K::NomeSenzaData);
    // The same total closes the three tables, so each must account for every call counted in
    // totals.
    const QString count = QString::number(totals->total());

    // A user is a number on one device; the device is named when there are several.
    r.perUser = { texts.text(K::TitoloPerUtente),
        { texts.text(K::ColUtente), texts.text(K::ColNome), calls }, {}, 2, { 1 } };
    // A user renamed in the period has a line for each name, in their order.
    const QMap<std::tuple<QString, int, int>, QPair<QString, qint64>> perUser
        = perUserName(*totals, names);
    // Taken from the calls counted, not from the filter: a report over all devices in which one
    // alone has calls does not name it on each line.
    QSet<QString> devices;
    for (auto it = perUser.constBegin(); it != perUser.constEnd(); ++it)
        devices.insert(std::get<0>(it.key()));
    for (auto it = perUser.constBegin(); it != perUser.constEnd(); ++it) {
        const QString &device = std::get<0>(it.key());
        const int user = std::get<1>(it.key());
        QString name = it.value().first;
        if (devices.size() > 1)
            name += QStringLiteral(" (") + device + QLatin1Char(')');
        r.perUser.rows.append({ QString::number(user), name, QString::number(it.value().second) });
        // Bars follow the rows one for one, but the total row added after the loop has no bar.
        r.userBars.append({ QString::number(user) + QLatin1Char(' ') + name, it.value().second });
    }
    r.perUser.rows.append({ total, QString(), count });
    // A report of some users names them under the period, as the table does.
    if (!f.users.isEmpty()) {
        QStringList users;
        for (int user : f.users) {
            QString name = names.name(f.device, user);
            // Without a device in the filter the name is taken from the first device, in key
            // order, on which the user has calls. A user with no calls keeps the name looked up
            // with the filter's device.
            for (auto it = perUser.constBegin(); it != perUser.constEnd(); ++it)
                if (std::get<1>(it.key()) == user) {
                    name = names.name(std::get<0>(it.key()), user);
                    break;
                }
            users << QString::number(user) + QLatin1Char(' ') + name;
        }
        r.lines.insert(2,
            texts.text(K::DescrRapportoUtenti) + QLatin1Char(' ')
                + users.join(QStringLiteral(", ")));
    }

    r.perCategory = { texts.text(K::TitoloPerCategoria), { texts.text(K::ColCategoria), calls }, {},
        1, { 0 } };
    const QVector<qint64> perCategory = totals->perCategory();
    // The index is the category number, so categoryNames must reach as far as the counts do.
    // Categories without calls get no row here but keep their place in categoryNames and
    // categoryColours.
    for (int i = 0; i < perCategory.size(); ++i)
        if (perCategory.at(i) > 0)
            r.perCategory.rows.append(
                { r.categoryNames.at(i), QString::number(perCategory.at(i)) });
    r.perCategory.rows.append({ total, count });

    r.perMonth = { texts.text(K::TitoloPerMese), { texts.text(K::ColMese), calls }, {}, 1, {} };
    const QMap<int, qint64> perMonth = totals->perMonth();
    // Keys ascend, so calls without a date, whose key is zero or less, come before the first
    // month.
    for (auto it = perMonth.constBegin(); it != perMonth.constEnd(); ++it)
        r.perMonth.rows.append({ monthText(it.key(), noDate), QString::number(it.value()) });
    r.perMonth.rows.append({ total, count });

    r.chartByMonth = chartByMonthFor(f, *totals);
    // The labels are built from the keys of the same grouping that chartByMonth records; a chart
    // drawn with the other grouping would not match them.
    r.periodLabels = chartPeriodLabels(totals->perPeriodByCategory(r.chartByMonth).keys(),
        r.chartByMonth, shortMonthNames(texts.text(K::NomiMesiBrevi)));
    r.periodChartTitle = texts.text(r.chartByMonth ? K::TitoloPerMese : K::TitoloPerGiorno);
    r.userChartTitle = texts.text(K::TitoloPerUtente);
    return r;
}

// The alerts' page: counts per rule and per user, then the alerts itemised.
// An archive that cannot tell its alerts (of a version before them, read as
// it is) gets no such page.
void addAlerts(QSqlDatabase db, const CallReportRequest &request, const ExtraTexts &texts,
    const EntryNameBook &names, CallReportData &r)
{
    const CallFilter &f = request.filter;
    const QString noDate = texts.text(K::NomeSenzaData);
    AlertFilter which = alertFilterFor(f);
    // An archive of a version before alerts fails here, and only here.
    const std::optional<AlertSummary> summary = CallAlerts::summary(db, which);
    // Leaves without reporting an error and with r untouched, so the rest of the report still goes
    // out.
    if (!summary)
        return;
    r.noAlerts = texts.text(K::MessNessunAvviso);
    const QString alerts = texts.text(K::ColAvvisi);
    const QString open = texts.text(K::ColDaConfermare);
    const QString total = texts.text(K::NomeTotale);
    const auto counts = [](const AlertCounts &c) {
        return QStringList { QString::number(c.all), QString::number(c.open) };
    };
    ReportTable perRule { texts.text(K::TitoloAvvisiPerRegola),
        { texts.text(K::ColRegola), texts.text(K::ColLivello), alerts, open }, {}, 2, { 0 } };
    for (const AlertSummary::Rule &rule : summary->rules)
        perRule.rows.append(
            QStringList { alertRuleTitle(rule.kind, rule.rule, rule.warnPercent, rule.level, texts),
                alertLevelName(rule.level, texts) }
            + counts(rule.counts));
    perRule.rows.append(QStringList { total, QString() } + counts(summary->total));
    // Devices are counted over the users with alerts, apart from those of the calls, so names may
    // carry the device in one table and not in the other.
    QSet<QString> devices;
    for (const AlertSummary::User &u : summary->users)
        devices.insert(u.device);
    ReportTable perUser { texts.text(K::TitoloAvvisiPerUtente),
        { texts.text(K::ColUtente), texts.text(K::ColNome), alerts, open }, {}, 2, { 1 } };
    for (const AlertSummary::User &u : summary->users) {
        QString name = names.name(u.device, u.user);
        if (devices.size() > 1)
            name += QStringLiteral(" (") + u.device + QLatin1Char(')');
        perUser.rows.append(QStringList { QString::number(u.user), name } + counts(u.counts));
    }
    perUser.rows.append(QStringList { total, QString() } + counts(summary->total));
    if (summary->total.all == 0) {
        // The page says there are none; empty tables say nothing more.
        r.alerts = ReportTable { texts.text(K::TitoloPaginaAvvisi), {}, {}, -1, {} };
        // The two count tables stay unset in r; only the title and the noAlerts text are given.
        return;
    }
    r.alertsPerRule = perRule;
    r.alertsPerUser = perUser;

    // Every alert when asked for; else those still to be acknowledged, as
    // many as fit about two pages.
    which.unacknowledgedOnly = !request.allAlerts;
    const std::optional<QList<StoredAlert>> listed = request.allAlerts
        ? CallAlerts::read(db, which)
        : CallAlerts::readPage(db, which, std::nullopt, request.openAlertsListed);
    // The count tables are already in r and stay there; just the list is left out.
    if (!listed)
        return;
    ReportTable t { texts.text(
                        request.allAlerts ? K::TitoloPaginaAvvisi : K::TitoloAvvisiDaConfermare),
        { texts.text(K::ColDataOra), texts.text(K::ColUtente), texts.text(K::ColNome),
            texts.text(K::ColRegola), texts.text(K::ColNumero), texts.text(K::ColConfermato) },
        {}, -1, { 2, 3, 5 } };
    // Each alert is masked to the depth stored with it, not to the query's depth as the calls are,
    // and named as the user was at the time of the call.
    for (const StoredAlert &a : *listed)
        t.rows.append({ callTimeText(a.calledAt, noDate), QString::number(a.user),
            names.name(a.device, a.user, a.calledAt), alertRuleTitle(a, texts),
            maskedNumber(a.digits, f.fullNumbers, a.maskDigits, a.hidden), a.acknowledgedBy });
    // With 100 open alerts and 60 listed, the text speaks of 40 more. When all alerts were asked
    // for, nothing remains to be told.
    if (!request.allAlerts && summary->total.open > listed->size())
        r.moreAlerts = texts.text(K::MessAltriAvvisi).arg(summary->total.open - listed->size());
    // When every alert is acknowledged and only open ones were asked for, the list is empty and
    // the count tables stand alone.
    if (!t.rows.isEmpty())
        r.alerts = t;
}

} // namespace

std::optional<CallReportData> buildCallTotals(QSqlDatabase db, const CallViewQuery &query,
    const CallReportRequest &request, const ExtraTexts &texts, QString *error)
{
    // Kept in a named variable so that it lasts until the totals are composed; a temporary would
    // end on this line.
    const ReadSnapshot snapshot(db);
    return composeTotals(db, query, request, texts, error);
}

std::optional<CallReportData> buildCallReport(QSqlDatabase db, const CallViewQuery &query,
    const CallReportRequest &request, const ExtraTexts &texts, QString *error)
{
    // The totals, the itemised calls and the alerts of one state of the
    // archive, masked to the depth its policy sets.
    const ReadSnapshot snapshot(db);
    // composeTotals is called rather than buildCallTotals, which would take a second snapshot
    // inside this one.
    std::optional<CallReportData> data = composeTotals(db, query, request, texts, error);
    if (!data)
        return std::nullopt;
    CallReportData &r = *data;
    const CallFilter &f = request.filter;
    const EntryNameBook &names = query.names();
    const QString noDate = texts.text(K::NomeSenzaData);
    if (request.itemised) {
        ReportTable t { texts.text(K::TitoloElencoChiamate),
            { texts.text(K::ColDataOra), texts.text(K::ColUtente), texts.text(K::ColNome),
                texts.text(K::ColNumero), texts.text(K::ColCategoria),
                texts.text(ArchiveKey::ColDispositivo) },
            {}, -1, { 2, 4, 5 } };
        // The visitor never stops the reading, so false here means a failed read; the whole report
        // is then given up rather than sent out with part of the calls.
        const bool ok = forEachRow(db, query, f, error,
            [&](qint64 at, const QString &device, int user, const QString &digits, int hidden,
                int category) {
                t.rows.append(
                    { callTimeText(at, noDate), QString::number(user), names.name(device, user, at),
                        maskedNumber(digits, f.fullNumbers, query.maskDigits(), hidden),
                        query.categoryOfRow(digits, hidden, category), device });
                return true;
            });
        if (!ok)
            return std::nullopt;
        r.calls = t;
    }

    // Comes last and returns nothing: whatever happens to the alerts, the calls gathered so far
    // are returned.
    addAlerts(db, request, texts, names, r);
    return r;
}
