/*
 * Builds the reset command's entry with its yes option; the run handler ignores its CtlRun, prints
 * an error and returns Failure.
 */
#include "app/ctl/commands.h"
#include "app/ctl/session.h"

CtlCommand resetCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("reset");
    c.options = { { QStringLiteral("yes"), QStringLiteral("Confirms the clearing of the register.") } };
    c.description = QStringLiteral("Not built yet.");
    c.run = [](CtlRun &) {
        CtlConsole::error(QStringLiteral("vocardctl: reset is not built yet"));
        return CtlExit::Failure;
    };
    return c;
}
