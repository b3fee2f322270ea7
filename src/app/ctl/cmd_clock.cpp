/*
 * Builds the clock command's entry, whose run handler only prints an error and returns Failure.
 */
#include "app/ctl/commands.h"
#include "app/ctl/session.h"

CtlCommand clockCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("clock");
    c.description = QStringLiteral("Not built yet.");
    c.run = [](CtlRun &) {
        CtlConsole::error(QStringLiteral("vocardctl: clock is not built yet"));
        return CtlExit::Failure;
    };
    return c;
}
