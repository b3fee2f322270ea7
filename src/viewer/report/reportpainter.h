#pragma once

#include "viewer/callreport.h"

#include <QList>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPaintDevice;

// The call report drawn on any paged device: the same code fills a PDF file
// and a printer's pages. False when painting could not start on the device.
bool paintCallReport(QPagedPaintDevice &device, const CallReportData &data);
// The same on any paint device, each page after the first begun by newPage.
bool paintCallReportPages(
    QPaintDevice &device, const std::function<void()> &newPage, const CallReportData &data);

// A table's column widths fitted to the available width: unchanged when they
// fit; else the columns not flexible keep theirs (all are flexible when none is
// named) and, of the flexible ones, the narrow keep theirs and the widest share
// the rest (their texts then wrapped), so a long name never pushes the date,
// the user number or the count out of the table.
QList<qreal> fitColumnWidths(
    const QList<qreal> &natural, qreal available, const QList<int> &flexible = {});

// The report as an A4 PDF file, put in place only when complete. False and why
// in *error when it cannot be written.
bool writeCallReportPdf(const QString &path, const CallReportData &data, QString *error = nullptr);
