#pragma once

#include "archive/accesslog.h"
#include "archive/archiveerror.h"
#include "ctl/commands.h"
#include "lang/extratexts.h"
#include "viewer/callview.h"

#include <optional>

class CallArchive;

// What several actions of "vocardctl archive" share: the archive opened for
// a view, an export's line in the access log, the filter of the calls, the
// operator's word, and the alert command after an import.

// Says why the archive failed and returns the code for it.
CtlExit archiveFailed(const ArchiveError &error);

// The options of an export, a report, the alerts or the audit as a filter,
// checked before anything is opened: --from, --to, --user, the device,
// --full-numbers (those of them the action takes).
CtlExit readCallFilter(const CtlRun &run, CallFilter &filter);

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

// Changes on the operator's word only: without --yes, what would be done is
// said and nothing happens (as for reset).
bool confirmed(const CtlRun &run, const QString &what);
// The number of a batch given as option `name` (said why when it is none).
std::optional<qint64> idOption(const QString &name, const QString &value);

// After a download or an import that raised alerts: runs AlertCommand of
// Archive.ini with their lines. A failure is said, never fails the command.
void runAlertCommand(CtlRun &run, qint64 batchId);

// True when the command line asks for the report: it draws text and a chart,
// so the program then needs the GUI classes (on the offscreen platform).
bool reportRequested(int argc, char *argv[]);
