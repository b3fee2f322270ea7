#include "viewer/callreport.h"

#include "archive/archivedcall.h"
#include "archive/callalerts.h"
#include "viewer/alertlines.h"

#include "archive/archivedialect.h"
#include "archive/archivetransaction.h"
#include "lang/extratexts.h"

#include <QLocale>
#include <QSet>

namespace {

using K = ExtraTexts::Key;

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
    const QString from = filter.from ? filter.from->date().toString(Qt::ISODate) : QString();
    const QString to = filter.to ? filter.to->date().toString(Qt::ISODate) : QString();
    return from + QStringLiteral(" \u2013 ") + to;
}

QStringList shortMonthNames(const QString &text)
{
    const QStringList names = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (names.size() == 12)
        return names;
    QStringList numbers;
    for (int m = 1; m <= 12; ++m)
        numbers << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    return numbers;
}

QStringList chartPeriodLabels(const QList<int> &keys, bool byMonth, const QStringList &monthNames)
{
    const auto month = [&](int m) { return monthNames.value(m - 1, QString::number(m)); };
    QStringList labels;
    if (byMonth) {
        for (int key : keys)
            labels << month(key % 100) + QLatin1Char(' ') + QString::number(key / 100);
        return labels;
    }
    bool oneMonth = true;
    for (int key : keys)
        oneMonth = oneMonth && key / 100 == keys.first() / 100;
    for (int key : keys) {
        const QString day = QStringLiteral("%1").arg(key % 100, 2, 10, QLatin1Char('0'));
        labels << (oneMonth ? day : day + QLatin1Char(' ') + month(key / 100 % 100));
    }
    return labels;
}

bool chartByMonthFor(const CallFilter &filter, const CallTotals &totals)
{
    if (filter.from && filter.to)
        return filter.from->date().daysTo(filter.to->date()) > 62;
    const QMap<int, QVector<qint64>> days = totals.perPeriodByCategory(false);
    if (days.isEmpty())
        return false;
    const auto date = [](int d) { return QDate(d / 10000, d / 100 % 100, d % 100); };
    return date(days.firstKey()).daysTo(date(days.lastKey())) > 62;
}

std::optional<CallReportData> buildCallReport(QSqlDatabase db, const CallViewQuery &query,
    const CallReportRequest &request, const ExtraTexts &texts, QString *error)
{
    // The totals and the itemised calls of one state of the archive, masked
    // to the depth its policy sets.
    const ReadSnapshot snapshot(db);
    query.followArchive(db);
    const std::optional<CallTotals> totals = readTotals(db, query, request.filter, error);
    if (!totals)
        return std::nullopt;
    const CallFilter &f = request.filter;
    const EntryNameBook &names = query.names();
    CallReportData r;
    r.title = texts.text(K::TitoloRapporto);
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

    const QString calls = texts.text(K::ColChiamate);
    const QString total = texts.text(K::NomeTotale);
    const QString noDate = texts.text(K::NomeSenzaData);
    const QString count = QString::number(totals->total());

    // A user is a number on one device; the device is named when there are several.
    r.perUser = { texts.text(K::TitoloPerUtente),
        { texts.text(K::ColUtente), texts.text(K::ColNome), calls }, {}, 2, { 1 } };
    const QMap<QPair<QString, int>, qint64> perUser = totals->perDeviceUser();
    QSet<QString> devices;
    for (auto it = perUser.constBegin(); it != perUser.constEnd(); ++it)
        devices.insert(it.key().first);
    for (auto it = perUser.constBegin(); it != perUser.constEnd(); ++it) {
        const auto &[device, user] = it.key();
        QString name = names.name(device, user);
        if (devices.size() > 1)
            name += QStringLiteral(" (") + device + QLatin1Char(')');
        r.perUser.rows.append({ QString::number(user), name, QString::number(it.value()) });
        r.userBars.append({ QString::number(user) + QLatin1Char(' ') + name, it.value() });
    }
    r.perUser.rows.append({ total, QString(), count });
    // A report of some users names them under the period, as the table does.
    if (!f.users.isEmpty()) {
        QStringList users;
        for (int user : f.users) {
            QString name = names.name(f.device, user);
            for (auto it = perUser.constBegin(); it != perUser.constEnd(); ++it)
                if (it.key().second == user) {
                    name = names.name(it.key().first, user);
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
    for (int i = 0; i < perCategory.size(); ++i)
        if (perCategory.at(i) > 0)
            r.perCategory.rows.append(
                { r.categoryNames.at(i), QString::number(perCategory.at(i)) });
    r.perCategory.rows.append({ total, count });

    r.perMonth = { texts.text(K::TitoloPerMese), { texts.text(K::ColMese), calls }, {}, 1, {} };
    const QMap<int, qint64> perMonth = totals->perMonth();
    for (auto it = perMonth.constBegin(); it != perMonth.constEnd(); ++it)
        r.perMonth.rows.append({ monthText(it.key(), noDate), QString::number(it.value()) });
    r.perMonth.rows.append({ total, count });

    r.chartByMonth = chartByMonthFor(f, *totals);
    r.periodLabels = chartPeriodLabels(totals->perPeriodByCategory(r.chartByMonth).keys(),
        r.chartByMonth, shortMonthNames(texts.text(K::NomiMesiBrevi)));
    r.periodChartTitle = texts.text(r.chartByMonth ? K::TitoloPerMese : K::TitoloPerGiorno);
    r.userChartTitle = texts.text(K::TitoloPerUtente);

    if (request.itemised) {
        ReportTable t { texts.text(K::TitoloElencoChiamate),
            { texts.text(K::ColDataOra), texts.text(K::ColUtente), texts.text(K::ColNome),
                texts.text(K::ColNumero), texts.text(K::ColCategoria),
                texts.text(K::ColDispositivo) },
            {}, -1, { 2, 4, 5 } };
        const bool ok = forEachRow(db, query, f, error,
            [&](qint64 at, const QString &device, int user, const QString &digits, int hidden,
                int category) {
                t.rows.append(
                    { callTimeText(at, noDate), QString::number(user), names.name(device, user),
                        maskedNumber(digits, f.fullNumbers, query.maskDigits(), hidden),
                        query.categoryOfRow(digits, hidden, category), device });
                return true;
            });
        if (!ok)
            return std::nullopt;
        r.calls = t;
    }

    AlertFilter which;
    const auto packed = [](const std::optional<QDateTime> &at) {
        return at ? std::optional<qint64>(
                   ArchivedCall::packTime(at->date(), at->time().hour(), at->time().minute()))
                  : std::nullopt;
    };
    which.from = packed(f.from);
    which.to = packed(f.to);
    which.device = f.device;
    if (f.users.size() == 1)
        which.user = f.users.first();
    which.unacknowledgedOnly = false;
    // Last: an archive of a version before alerts fails here, and only here.
    if (const std::optional<QList<StoredAlert>> alerts = CallAlerts::read(db, which)) {
        ReportTable t { texts.text(K::TitoloPaginaAvvisi),
            { texts.text(K::ColDataOra), texts.text(K::ColUtente), texts.text(K::ColNome),
                texts.text(K::ColRegola), texts.text(K::ColNumero), texts.text(K::ColConfermato) },
            {}, -1, { 2, 3, 5 } };
        for (const StoredAlert &a : *alerts)
            t.rows.append({ callTimeText(a.calledAt, noDate), QString::number(a.user),
                names.name(a.device, a.user), alertRuleTitle(a.rule, a.level, texts),
                maskedNumber(a.digits, f.fullNumbers, a.maskDigits, a.hidden), a.acknowledgedBy });
        r.alerts = t;
        r.noAlerts = texts.text(K::MessNessunAvviso);
    }
    return r;
}
