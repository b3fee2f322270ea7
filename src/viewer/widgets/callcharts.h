#pragma once

#include "viewer/callreport.h"

class QChart;

// The charts of the archive window, built from the totals (the report draws
// its own with QPainter alone, viewer/report/reportcharts.h):
// the calls per day (or month) stacked by category, and the calls per user.
// The caller owns the chart.
QChart *makePeriodChart(const CallReportData &data);
QChart *makeUserChart(const CallReportData &data);
