#pragma once

#include "archive/callreport.h"

#include <QString>

class QPagedPaintDevice;

// The call report drawn on any paged device: the same code fills a PDF file
// and a printer's pages. False when painting could not start on the device.
bool paintCallReport(QPagedPaintDevice &device, const CallReportData &data);

// The report as an A4 PDF file, put in place only when complete. False and why
// in *error when it cannot be written.
bool writeCallReportPdf(const QString &path, const CallReportData &data, QString *error = nullptr);
