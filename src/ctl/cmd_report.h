#pragma once

#include "viewer/callview.h"
#include "ctl/commands.h"

// "vocardctl archive report OUT.pdf": the report of the archive window as a PDF
// file, without a window.

// The options only the report takes.
QList<QCommandLineOption> archiveReportOptions();
// The report's options as a filter, checked before anything is opened.
CtlExit readReportFilter(const CtlRun &run, CallViewFilter &filter);
CtlExit archiveReport(CtlRun &run);

// True when the command line asks for the report: it draws text and a chart,
// so the program then needs the GUI classes (on the offscreen platform).
bool reportRequested(int argc, char *argv[]);
