#include "ctl/commands.h"
#include "ctl/session.h"
#include "device/clocksetting.h"
#include "device/devicelink.h"

// The device clock set from the PC clock.
CtlCommand clockCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("clock");
    c.description = QStringLiteral(
        "Sets the device clock to the PC's local date and time; a model 1.4 or later also\n"
        "receives the configuration byte (--config).");
    c.run = [](CtlRun &run) {
        CtlSession &s = run.session;
        ClockSetting clock(s.link(), s.stringhe(), s.feedback());
        return exitFor(clock.TrasmORA(s.accessCode(), s.modello14(), s.byteConfig()));
    };
    return c;
}
