#include "ctl/commands.h"
#include "ctl/session.h"
#include "device/devicelink.h"
#include "device/registerreset.h"

// The device's call register cleared; --yes stands for the window's question.
CtlCommand resetCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("reset");
    c.synopsis = QStringLiteral("--yes");
    c.options = { { QStringLiteral("yes"),
        QStringLiteral("Confirms that every call stored in the device is to be deleted.") } };
    c.description = QStringLiteral(
        "Clears the call register of the device. Without --yes nothing is done and the\n"
        "exit code is that of bad arguments.");
    c.run = [](CtlRun &run) {
        CtlSession &s = run.session;
        if (!run.parser.isSet(QStringLiteral("yes"))) {
            CtlConsole::error(QStringLiteral("vocardctl: reset deletes every call of the device "
                                             "register; confirm it with --yes"));
            return CtlExit::BadArguments;
        }
        s.dialogs().setAssumeYes(true);
        RegisterReset reset(s.link(), s.stringhe(), s.feedback());
        return exitFor(reset.PulsAzzReg(s.accessCode()));
    };
    return c;
}
