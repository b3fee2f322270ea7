#pragma once

#include "ctl/commands.h"

// "vocardctl archive rules" and "vocardctl archive alerts": the alert rules of
// the archive and the alerts they raised, and the alert command after a
// download.

QList<QCommandLineOption> archiveAlertOptions();
CtlExit archiveRules(CtlRun &run);
CtlExit archiveAlerts(CtlRun &run);

// After a download or an import that raised alerts: runs AlertCommand of
// Archive.ini with their lines. A failure is said, never fails the command.
void runAlertCommand(CtlRun &run, qint64 batchId);
