/*
 * Shows what the stored retention policies would mask or reduce to counts now, or does it with
 * --apply. Both ways go through applyRetention(), whose flag decides between a trial and the real
 * change, so the printed lines have the same form. The options that set a policy are known here
 * only to be refused with a hint.
 */
#include "archive/archivelimits.h"
#include "archive/callarchive.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"

namespace {

// What the policy changes now: printed, or done with --apply.
CtlExit archiveRetention(CtlRun &run)
{
    const bool apply = run.parser.isSet(QStringLiteral("apply"));
    CallArchive::Options options = run.session.archiveOptions();
    options.applyRetention = false; // the run below says what it does
    // A trial opens the archive read-only, so it works for a login that may not write.
    options.readOnly = !apply;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    const std::optional<RetentionOutcome> outcome = archive.applyRetention(apply);
    if (!outcome)
        return archiveFailed(archive.lastError());
    // An empty list is a success, not an error. The policies are read only to choose the message:
    // none is stored, or there are some but no call falls under them.
    if (outcome->devices.isEmpty()) {
        // No device has calls a policy reaches: say whether there is one.
        const std::optional<QList<RetentionPolicy>> policies = archive.retentionPolicies();
        if (!policies)
            return archiveFailed(archive.lastError());
        CtlConsole::output(CtlConsole::text(
            policies->isEmpty() ? CtlKey::CtlConsNessuna : CtlKey::CtlConsNessunaChiamata)
                               .arg(archive.displayName()));
        return CtlExit::Success;
    }
    // The counts are the same in both cases and only the text changes, from what is to be done to
    // what was done.
    for (const RetentionChange &c : outcome->devices)
        CtlConsole::output(CtlConsole::text(apply ? CtlKey::CtlConsFatto : CtlKey::CtlConsDaFare)
                               .arg(ArchiveLimits::shown(c.device))
                               .arg(c.masked)
                               .arg(c.policy.maskDigits)
                               .arg(c.reduced));
    // Said after the list, so that a trial is not taken for the change itself.
    if (!apply)
        CtlConsole::error(CtlConsole::text(CtlKey::CtlConsNienteCambiato));
    return CtlExit::Success;
}

// The policy's options, taken here only to say where they belong.
QCommandLineOption policyOption(const QString &name, const QString &valueName = QString())
{
    // With a value name the parser takes the next word as the option's value. Without it, the 6 of
    // "--full-months 6" would be left as an extra argument, and the check would complain about
    // that instead of naming the right command. --clear has no value name because it is a plain
    // switch.
    QCommandLineOption o(name, QStringLiteral("Set by archive policy."), valueName);
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    return o;
}

} // namespace

CtlAction archiveRetentionAction()
{
    CtlAction a;
    a.name = QStringLiteral("retention");
    a.synopsis = QStringLiteral("[--apply]");
    a.description = QStringLiteral(
        "Prints what the policy changes now (calls to mask, calls to keep only as counts\n"
        "per day); with --apply does it. Every import and every opening of the archive\n"
        "by a program that may write applies it too.");
    a.options = {
        { QStringLiteral("apply"), QStringLiteral("Changes the archive as printed.") },
        policyOption(QStringLiteral("full-months"), QStringLiteral("F")),
        policyOption(QStringLiteral("masked-months"), QStringLiteral("M")),
        policyOption(QStringLiteral("mask-digits"), QStringLiteral("N")),
        policyOption(QStringLiteral("clear")),
    };
    a.check = [](CtlRun &run) {
        if (run.arguments.size() != 1)
            return badArguments(
                CtlConsole::text(CtlKey::CtlArchSenzaFile).arg(run.arguments.at(0)));
        for (const char *name : { "full-months", "masked-months", "mask-digits", "clear" })
            if (run.parser.isSet(QLatin1String(name)))
                return badArguments(CtlConsole::text(CtlKey::CtlConsSoloApplica));
        return CtlExit::Success;
    };
    a.run = archiveRetention;
    return a;
}
