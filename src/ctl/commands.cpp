/*
 * Builds the one table of commands on the first call and hands every caller the same list.
 */
#include "ctl/commands.h"

const QList<CtlCommand> &ctlCommands()
{
    static const QList<CtlCommand> table = {
        portsCommand(),
        uploadCommand(),
        clockCommand(),
        resetCommand(),
        downloadCommand(),
        archiveCommand(),
        devicesCommand(),
        collectCommand(),
    };
    return table;
}
