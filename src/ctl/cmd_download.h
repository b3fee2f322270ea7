#pragma once

#include "ctl/commands.h"
#include "device/devicetiming.h"

#include <QDate>

// The options of a register download, shared by download and collect.
struct DownloadOptions {
    int year = QDate::currentDate().year();
    int repeatMs = DeviceTiming::ReplyRepeat;
    int recordTimeoutMs = DeviceTiming::RecordDeadline;
    bool thenClear = false;
};
QList<QCommandLineOption> downloadOptions();
// Checked before anything is opened; prints why a value is wrong.
CtlExit readDownloadOptions(const QCommandLineParser &p, DownloadOptions &o);
