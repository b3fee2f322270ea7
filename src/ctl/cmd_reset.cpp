/*
 * Clears the register of the device, both for the reset command and for a download that ends with
 * clearing, and adds device actions to the access log. The command asks for --yes in its check and
 * again in its run before it calls clearRegister(). A clearing is logged only after it succeeded,
 * and a log line that fails is printed without changing the exit code.
 */
#include "base/texthelpers.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/operationrunner.h"
#include "ctl/session.h"
#include "device/registerreset.h"

namespace {

// --yes stands for the window's question, which must be answered up front.
bool resetConfirmed(const CtlRun &run)
{
    if (run.parser.isSet(QStringLiteral("yes")))
        return true;
    CtlConsole::error(CtlConsole::text(CtlKey::CtlConfermaAzzera));
    return false;
}

} // namespace

// Asks for no consent itself: the caller must have it, from --yes in reset or --then-clear in
// download. The assumed yes stays set on the session afterwards.
CtlExit clearRegister(CtlSession &s)
{
    // The window's question and its answer, for the record of a scheduled run.
    s.dialogs().setAssumeYes(true);
    s.dialogs().askYesNo(FormattaStringa(s.stringhe().AvvisoSvuotaReg(), 55),
        s.stringhe().TitoloAttenz(), Dialogs::Icon::Question);
    RegisterReset reset(s.link(), s.stringhe());
    s.setTimes(reset);
    const OperationOutcome outcome
        = runToEnd(reset, s.feedback(), [&] { reset.start(s.accessCode()); });
    // A failed or stopped clearing leaves no line, so the log does not claim that calls were
    // deleted.
    if (outcome == OperationOutcome::Success)
        logDeviceAction(s, AccessEntry::Action::RegisterClear,
            AccessDetails(AccessDetails::Kind::RegisterCleared)
                .set(QLatin1String("device"), s.deviceName()));
    return exitFor(outcome);
}

void logDeviceAction(CtlSession &s, AccessEntry::Action action, const AccessDetails &details)
{
    s.paths().makeDataDir();
    const ArchiveError error
        = CallArchive::logOnce(s.archiveLocation(), action, details, s.texts());
    if (error.isError())
        CtlConsole::error(CtlConsole::text(CtlKey::CtlAccessoNonAnnotato).arg(error.message));
}

// The device's call register cleared.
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
    c.check = [](CtlRun &run) {
        return resetConfirmed(run) ? CtlExit::Success : CtlExit::BadArguments;
    };
    // Tested again here, so that the deletion depends on --yes even if run is called without
    // check.
    c.run = [](CtlRun &run) {
        if (!resetConfirmed(run))
            return CtlExit::BadArguments;
        return clearRegister(run.session);
    };
    return c;
}
