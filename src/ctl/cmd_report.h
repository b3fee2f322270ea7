#pragma once

#include "archive/accesslog.h"
#include "ctl/commands.h"
#include "lang/extratexts.h"
#include "viewer/callview.h"

class CallArchive;

// "vocardctl archive report OUT.pdf": the report of the archive window as a PDF
// file, without a window.

// The options only the report and the export take.
QList<QCommandLineOption> archiveReportOptions();
// The options of an export or a report (action) as a filter, checked before
// anything is opened: --from, --to, --user, the device, --full-numbers.
CtlExit readCallFilter(const CtlRun &run, const QString &action, CallFilter &filter);

// What an export and a report read an archive with, as the window does: its
// language, its categories and the entry names the archive keeps.
struct ArchiveViewSetup {
    ArchiveViewSetup(CtlRun &run, CallArchive &archive);
    ArchiveViewSetup(const ArchiveViewSetup &) = delete;
    ArchiveViewSetup &operator=(const ArchiveViewSetup &) = delete;

    ExtraTexts texts;
    CallCategories categories;
    EntryNameBook names;
    CallViewQuery query { categories, names };
};

CtlExit archiveReport(CtlRun &run);

// Opens the archive for an export or a report, for reading.
// A login the server's roles let read no calls, or not their whole digits
// when the filter asks for them, is refused with the reason.
CtlExit openForExport(CtlRun &run, CallArchive &archive, const CallFilter &filter);
// The line an export or a report needs before it writes anything, written by
// a connection of its own (the export reads through one that only reads);
// false (and said why) when the log refuses it and the line is required (whole
// numbers): then nothing is written. A masked export goes ahead without its
// line, saying so. An archive that cannot be written here has no log to take it.
bool logExport(
    CtlRun &run, AccessEntry::Action action, const AccessDetails &details, bool required);

// True when the command line asks for the report: it draws text and a chart,
// so the program then needs the GUI classes (on the offscreen platform).
bool reportRequested(int argc, char *argv[]);
