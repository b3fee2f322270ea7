#pragma once

#include "ctl/commands.h"

// The actions of "vocardctl archive". To add one: write archive/cmd_<name>.cpp
// defining a function that returns its CtlAction, declare that function below,
// and add it to the table in actions.cpp. CMake picks up archive/cmd_*.cpp by
// itself.
CtlAction archiveImportAction();
CtlAction archiveExportAction();
CtlAction archiveReportAction();
CtlAction archiveCopyAction();
CtlAction archivePendingAction();
CtlAction archiveBatchesAction();
CtlAction archiveRemoveBatchAction();
CtlAction archiveCategoriesAction();
CtlAction archiveRulesAction();
CtlAction archiveNamesAction();
CtlAction archiveAlertsAction();
CtlAction archiveAuditAction();
CtlAction archiveRolesAction();
CtlAction archivePolicyAction();
CtlAction archiveRetentionAction();

// Every action, in the order --help lists them.
const QList<CtlAction> &archiveActions();
