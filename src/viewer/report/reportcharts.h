#pragma once

#include "viewer/callreport.h"

#include <QColor>
#include <QRectF>

class QPainter;

// The report's two charts drawn with QPainter alone, so that a PDF needs no
// widgets: the calls per day (or month) stacked by category, and the calls per
// user. They follow the window's charts (Qt Charts) in colours and layout, and
// are laid out at a screen's size, then scaled into area, so their text comes
// out about as large as the report's.
void paintPeriodChart(QPainter &painter, const QRectF &area, const CallReportData &data);
void paintUserChart(QPainter &painter, const QRectF &area, const CallReportData &data);

// The colour of a category (by its number) in every chart, the window's and
// the report's alike: the one the archive keeps with it.
QColor categoryColour(const CallReportData &data, int category);
// The bars of the calls per user.
QColor userBarColour();

// The count axis: whole numbers from 0 to top in steps of step (1, 2 or 5
// times a power of ten), about five of them.
struct ChartCountAxis {
    qint64 top = 1;
    qint64 step = 1;
    static ChartCountAxis forLargest(qint64 largest);
};
