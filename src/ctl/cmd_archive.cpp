#include "ctl/archive/actions.h"
#include "ctl/commands.h"

// The call archive from the command line: old dumps in, calls out. Each
// action is a file of ctl/archive/, in the table of ctl/archive/actions.cpp.
CtlCommand archiveCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("archive");
    c.synopsis = QStringLiteral(
        "import PATH... | export OUT.csv | report OUT.pdf | copy --source A --target B "
        "| pending | batches | remove-batch ID | categories FILE | rules [--set FILE] | alerts "
        "| audit OUT.csv | roles --print-sql|--apply | policy | retention [--apply]");
    c.minArguments = 1;
    c.maxArguments = 2;
    c.description = QStringLiteral(
        "The call archive of --archive (by default the window's), for the device of --device.\n"
        "Every export and report is noted in the archive's access log first; where the log\n"
        "cannot be written (an archive that can only be read here) only masked numbers go\n"
        "out, and whole numbers, a copy included, are refused. vocardctl archive COMMAND\n"
        "--help shows one of them.");
    c.actions = archiveActions();
    return c;
}
