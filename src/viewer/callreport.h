#pragma once

#include "viewer/callview.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

class ExtraTexts;

// A table of the report: a title, the column headings and the rows, all text;
// the columns from firstNumberColumn on hold counts (aligned right). Only the
// columns of names (wrapColumns) give up width when the table is wider than
// the page, their texts then wrapped; the others (dates, numbers, counts)
// always keep the width of their longest text.
struct ReportTable {
    QString title;
    QStringList headings;
    QList<QStringList> rows;
    int firstNumberColumn = -1;
    QList<int> wrapColumns;
};

// Everything a report shows, already worded in the operator's language, so the
// drawing code only lays it out.
struct CallReportData {
    QString title;
    QStringList lines; // device, period, how numbers are shown, when it was made
    ReportTable perUser;
    ReportTable perCategory;
    ReportTable perMonth;
    std::optional<ReportTable> calls; // the itemised calls, when asked for
    // The alerts of the period, on a page of their own (none: an archive
    // without alerts, read as it is, or the window's totals): counted per
    // rule and per user, then itemised, those not yet acknowledged up to
    // a limit, or every one when asked for.
    std::optional<ReportTable> alertsPerRule;
    std::optional<ReportTable> alertsPerUser;
    std::optional<ReportTable> alerts;
    QString moreAlerts; // under the itemised alerts, when some were left out
    QString noAlerts; // said on that page when the period has none
    QString noCalls; // said instead of the tables when the period has none
    QString pageText; // "Page %1 of %2"

    // The chart: calls per day or month stacked by category, calls per user.
    CallTotals totals;
    QStringList categoryNames;
    QList<quint32> categoryColours; // 0xRRGGBB, as the archive keeps them
    QList<QPair<QString, qint64>> userBars; // "3 Mario" and the calls, by user
    bool chartByMonth = false;
    QStringList periodLabels; // under the bars, one per key of the totals' periods
    QString periodChartTitle;
    QString userChartTitle;
};

// What the operator asked for.
struct CallReportRequest {
    CallFilter filter;
    QString periodText; // as the window or the command line words it
    bool itemised = false;
    bool allAlerts = false; // every alert itemised, acknowledged ones too
    // Else the alerts not yet acknowledged it itemises at most: about two pages.
    int openAlertsListed = 80;
    QDateTime createdAt;
};

// The words of the report's period: "2026-02-01 - 2026-02-28", or "All".
QString reportPeriodText(const CallFilter &filter, const ExtraTexts &texts);

// The labels under a chart's bars, short and each different: for months (keys
// YYYYMM) "Nov 2026"; for days (YYYYMMDD) "03", or "03 Nov" when the days span
// more than one month. monthNames holds the twelve short names of the months.
QStringList chartPeriodLabels(const QList<int> &keys, bool byMonth, const QStringList &monthNames);

// The short month names of a language's text ("Jan Feb ... Dec"); numbers when
// the text does not hold twelve.
QStringList shortMonthNames(const QString &text);

// A chart by day for up to two months, by month beyond.
bool chartByMonthFor(const CallFilter &filter, const CallTotals &totals);

// Reads the totals (and the calls, when itemised) and the alerts of the
// period from the database.
std::optional<CallReportData> buildCallReport(QSqlDatabase db, const CallViewQuery &query,
    const CallReportRequest &request, const ExtraTexts &texts, QString *error);
// The totals alone, as the window shows them beside its table: neither calls
// nor alerts are read.
std::optional<CallReportData> buildCallTotals(QSqlDatabase db, const CallViewQuery &query,
    const CallReportRequest &request, const ExtraTexts &texts, QString *error);
