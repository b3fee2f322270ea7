#pragma once

#include "viewer/callreport.h"

#include <QList>
#include <QString>

class QPagedPaintDevice;

// The call report drawn on any paged device: the same code fills a PDF file
// and a printer's pages. False when painting could not start on the device.
bool paintCallReport(QPagedPaintDevice &device, const CallReportData &data);

// A table's column widths fitted to the available width: unchanged when they
// fit; else the narrow columns keep theirs and the widest share the rest (their
// texts then cut short with "..."), so a long name never pushes the user number
// or the count out of the table.
QList<qreal> fitColumnWidths(const QList<qreal> &natural, qreal available);

// The report as an A4 PDF file, put in place only when complete. False and why
// in *error when it cannot be written.
bool writeCallReportPdf(const QString &path, const CallReportData &data, QString *error = nullptr);
