/*
 * Builds the upload command's entry, set to exactly one argument; the run handler prints an error
 * and returns Failure without reading it.
 */
#include "app/ctl/commands.h"
#include "app/ctl/session.h"

CtlCommand uploadCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("upload");
    c.synopsis = QStringLiteral("RIGHTS.tel");
    c.minArguments = c.maxArguments = 1;
    c.description = QStringLiteral("Not built yet.");
    c.run = [](CtlRun &) {
        CtlConsole::error(QStringLiteral("vocardctl: upload is not built yet"));
        return CtlExit::Failure;
    };
    return c;
}
