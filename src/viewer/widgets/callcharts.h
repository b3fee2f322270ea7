#pragma once

#include "viewer/callreport.h"

class QChart;

// The charts of the archive window and of the report, built from the totals:
// the calls per day (or month) stacked by category, and the calls per user.
// The caller owns the chart.
QChart *makePeriodChart(const CallReportData &data);
QChart *makeUserChart(const CallReportData &data);
