#pragma once

#include "viewer/callreport.h"

class QChart;
class QFont;

// The charts of the archive window, built from the totals (the report draws
// its own with QPainter alone, viewer/report/reportcharts.h):
// the calls per day (or month) stacked by category, and the calls per user.
// The caller owns the chart.
QChart *makePeriodChart(const CallReportData &data);
QChart *makeUserChart(const CallReportData &data);
// The period chart's legend as rich text for a label that wraps it: a coloured
// square and the whole name of each category the chart shows.
QString periodLegend(const CallReportData &data);
// The height the user chart needs for every user's label to show, whole.
int userChartHeight(const CallReportData &data, const QFont &font);
// The width it needs for them not to run off its side.
int userChartWidth(const CallReportData &data, const QFont &font);
