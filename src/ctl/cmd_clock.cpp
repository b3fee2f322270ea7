/*
 * Sets the device clock by an operation run to its end and, only after success, records it twice:
 * as a logged device action and as a note in the call archive.
 */
#include "archive/callarchive.h"
#include "ctl/commands.h"
#include "ctl/ctlkeys.h"
#include "ctl/operationrunner.h"
#include "ctl/session.h"
#include "device/clocksetting.h"

namespace {

CtlExit setClock(CtlSession &s)
{
    ClockSetting clock(s.link(), s.stringhe());
    s.setTimes(clock);
    const OperationOutcome outcome = runToEnd(
        clock, s.feedback(), [&] { clock.start(s.accessCode(), s.modello14(), s.byteConfig()); });
    if (outcome == OperationOutcome::Success) {
        // The time is read again after the operation and kept to the minute, so it can be a minute
        // later than the one the device received.
        logDeviceAction(s, AccessEntry::Action::ClockSet,
            AccessDetails(AccessDetails::Kind::ClockSet)
                .set(QLatin1String("device"), s.deviceName())
                .set(QLatin1String("time"),
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        // For the list of devices; the clock is set whatever the archive says.
        CallArchive archive(s.archiveOptions());
        // The note is tried only once the archive is open. Either failure is printed from
        // lastError and leaves the exit code alone, which depends on the outcome of the operation.
        if (!archive.open(s.archiveLocation()) || !archive.noteClockSet(s.deviceName()))
            CtlConsole::error(
                CtlConsole::text(CtlKey::CtlOrologioNonAnnotato).arg(archive.lastError().message));
    }
    return exitFor(outcome);
}

} // namespace

// The device clock set from the PC clock.
CtlCommand clockCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("clock");
    c.description = QStringLiteral(
        "Sets the device clock to the PC's local date and time; a model 1.4 or later also\n"
        "receives the configuration byte (--config).");
    c.run = [](CtlRun &run) { return setClock(run.session); };
    return c;
}
