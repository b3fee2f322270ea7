/*
 * Builds the table of archive actions on the first call and returns the same list by reference
 * from then on, so each action is set up here only once.
 */
#include "ctl/archive/actions.h"

const QList<CtlAction> &archiveActions()
{
    static const QList<CtlAction> table = {
        archiveImportAction(),
        archiveExportAction(),
        archiveReportAction(),
        archiveCopyAction(),
        archivePendingAction(),
        archiveBatchesAction(),
        archiveRemoveBatchAction(),
        archiveCategoriesAction(),
        archiveRulesAction(),
        archiveNamesAction(),
        archiveAlertsAction(),
        archiveAuditAction(),
        archiveRolesAction(),
        archivePolicyAction(),
        archiveRetentionAction(),
    };
    return table;
}
