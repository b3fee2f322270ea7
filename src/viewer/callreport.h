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
// the columns from firstNumberColumn on hold counts (aligned right).
struct ReportTable {
    QString title;
    QStringList headings;
    QList<QStringList> rows;
    int firstNumberColumn = -1;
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
    // without alerts, read as it is).
    std::optional<ReportTable> alerts;
    QString noAlerts; // said on that page when the period has none
    QString noCalls; // said instead of the tables when the period has none
    QString pageText; // "Page %1 of %2"

    // The chart: calls per day or month stacked by category, calls per user.
    CallTotals totals;
    QStringList categoryNames;
    QList<QPair<QString, qint64>> userBars; // "3 Mario" and the calls, by user
    bool chartByMonth = false;
    QString periodChartTitle;
    QString userChartTitle;
};

// What the operator asked for.
struct CallReportRequest {
    CallFilter filter;
    QString periodText; // as the window or the command line words it
    bool itemised = false;
    QDateTime createdAt;
};

// The words of the report's period: "2026-02-01 - 2026-02-28", or "All".
QString reportPeriodText(const CallFilter &filter, const ExtraTexts &texts);

// A day (YYYYMMDD) or month (YYYYMM) under a chart's bar: "02-28", "2026-02".
QString chartPeriodLabel(int key, bool byMonth);

// A chart by day for up to two months, by month beyond.
bool chartByMonthFor(const CallFilter &filter, const CallTotals &totals);

// Reads the totals (and the calls, when itemised) from the database.
std::optional<CallReportData> buildCallReport(QSqlDatabase db, const CallViewQuery &query,
    const CallReportRequest &request, const ExtraTexts &texts, QString *error);
