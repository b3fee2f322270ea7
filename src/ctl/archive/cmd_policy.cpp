/*
 * Prints, sets or clears the rules for how long calls are kept whole, kept masked or reduced to
 * counts, for the whole archive or for one device. The check refuses bad options first;
 * archivePolicy() then opens the archive, writable only for a change, and builds the complete list
 * of policies as it would stand afterwards. That list goes through a preview, and a change that
 * would mask or reduce calls at once stops there unless --yes is given. Only then is the policy
 * stored or cleared. Each successful path ends by reading the policies back and printing them.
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

// --full-months and --masked-months: a number of months, or "never".
std::optional<std::optional<int>> monthsOption(const CtlRun &run, const QString &name)
{
    // The two optionals say different things: the outer one is empty when the value is bad and
    // already reported, the inner one when there is no limit. So "6" gives an outer holding 6,
    // "never" an outer holding an empty inner, and "x" an empty outer. A caller has to test the
    // outer one before looking inside.
    const QString value = run.parser.value(name).trimmed();
    if (value.compare(QLatin1String("never"), Qt::CaseInsensitive) == 0)
        return std::optional<int>();
    const auto months = wholeNumber(value, 4);
    // Zero is a valid number of months and not the same as "never"; the upper limit itself is
    // still accepted.
    if (!months || *months < 0 || *months > RetentionPolicy::maxMonths) {
        badArguments(CtlConsole::text(CtlKey::CtlMesi).arg(name).arg(RetentionPolicy::maxMonths));
        return std::nullopt;
    }
    return std::optional<int>(*months);
}

// An option that sets part of the policy has to be named here. One left out would, given alone,
// count as plain printing: the archive would be opened read-only and the value ignored.
const char *const kPolicyOptions[] = { "full-months", "masked-months", "mask-digits" };

// Asked by both the check and the run, so that they agree on what counts as a change.
bool settingPolicy(const CtlRun &run)
{
    for (const char *name : kPolicyOptions)
        if (run.parser.isSet(QLatin1String(name)))
            return true;
    return false;
}

// The policy as the operator reads it.
QString policyText(const RetentionPolicy &p)
{
    const QString scope = p.device.isEmpty()
        ? CtlConsole::text(CtlKey::CtlPolTutto)
        : CtlConsole::text(CtlKey::CtlPolDispositivo).arg(ArchiveLimits::shown(p.device));
    // The optional is tested, not its number: 0 months still takes the first text, and only an
    // empty optional reads as never masked. The same holds for maskedMonths below.
    const QString whole = p.fullMonths
        ? CtlConsole::text(CtlKey::CtlPolIntere).arg(*p.fullMonths).arg(p.maskDigits)
        : CtlConsole::text(CtlKey::CtlPolMaiMascherate).arg(p.maskDigits);
    const QString counts = p.maskedMonths
        ? CtlConsole::text(CtlKey::CtlPolConteggi).arg(*p.maskedMonths)
        : CtlConsole::text(CtlKey::CtlPolMaiCancellate);
    // One arg() call with three strings fills the places in a single pass, so a "%2" inside a
    // device name stays as it is.
    return QStringLiteral("%1: %2; %3").arg(scope, whole, counts);
}

// The policy printed, or set (--full-months, --masked-months, --mask-digits)
// for the whole archive or the device of --device; --clear takes it away.
CtlExit archivePolicy(CtlRun &run)
{
    const QCommandLineParser &p = run.parser;
    const bool set = settingPolicy(run);
    const bool clear = p.isSet(QStringLiteral("clear"));
    CallArchive::Options options = run.session.archiveOptions();
    options.applyRetention = false; // shown and set, applied at the next opening
    // Plain printing needs no right to write; both kinds of change do.
    options.readOnly = !set && !clear;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    // Without --device the name stays empty, and an empty device stands for the policy of the
    // whole archive.
    const QString device = p.isSet(QStringLiteral("device")) ? run.session.deviceName() : QString();
    // A policy for a device the archive does not know is a mistyped name.
    if ((set || clear) && !device.isEmpty()) {
        // The policy of the whole archive skips this test, as it names no device.
        const QStringList devices = archive.devices();
        if (!devices.contains(device))
            return badArguments(CtlConsole::text(CtlKey::CtlPolDispositivoIgnoto)
                                    .arg(archive.displayName(), ArchiveLimits::shown(device),
                                        devices.join(QStringLiteral(", "))));
    }
    // What the change would mask or delete at once is said first, and done
    // only on the operator's word.
    const auto confirmedChange = [&](const QList<RetentionPolicy> &after) {
        // There are three answers: empty when the preview failed and the error is already printed,
        // true to go on, false when --yes is needed. The callers turn the first into ArchiveFailed
        // and the last into BadArguments, and in both cases return before anything is stored.
        const std::optional<RetentionOutcome> preview = archive.previewRetention(after);
        if (!preview) {
            archiveFailed(archive.lastError());
            return std::optional<bool>();
        }
        // A change that touches no call at once, such as a limit no call has reached yet, needs no
        // confirmation.
        if (preview->masked() + preview->reduced() == 0 || p.isSet(QStringLiteral("yes")))
            return std::optional<bool>(true);
        for (const RetentionChange &c : preview->devices)
            CtlConsole::output(CtlConsole::text(CtlKey::CtlConsDaFare)
                                   .arg(ArchiveLimits::shown(c.device))
                                   .arg(c.masked)
                                   .arg(c.policy.maskDigits)
                                   .arg(c.reduced));
        CtlConsole::error(
            CtlConsole::text(CtlKey::CtlConferma).arg(CtlConsole::text(CtlKey::CtlPolCambierebbe)));
        return std::optional<bool>(false);
    };
    if (clear) {
        const std::optional<QList<RetentionPolicy>> all = archive.retentionPolicies();
        if (!all)
            return archiveFailed(archive.lastError());
        // The preview judges the whole list as it would stand, so the entry to clear is left out
        // of a copy while the archive still holds it.
        QList<RetentionPolicy> after;
        for (const RetentionPolicy &stored : *all)
            if (stored.device != device)
                after << stored;
        const std::optional<bool> go = confirmedChange(after);
        // The error was printed inside confirmedChange(); calling archiveFailed() here would print
        // it twice.
        if (!go)
            return CtlExit::ArchiveFailed;
        if (!*go)
            return CtlExit::BadArguments;
        if (!archive.clearRetentionPolicy(device))
            return archiveFailed(archive.lastError());
    } else if (set) {
        const std::optional<QList<RetentionPolicy>> all = archive.retentionPolicies();
        if (!all)
            return archiveFailed(archive.lastError());
        // The stored policy is the starting point, so options not given keep their values: with
        // 12, 24 and 3 stored, --masked-months 36 alone gives 12, 36 and 3. With nothing stored
        // for this device, the defaults of RetentionPolicy remain.
        RetentionPolicy policy;
        for (const RetentionPolicy &stored : *all)
            if (stored.device == device)
                policy = stored;
        policy.device = device;
        for (const char *name : { "full-months", "masked-months" }) {
            if (!p.isSet(QLatin1String(name)))
                continue;
            const auto months = monthsOption(run, QLatin1String(name));
            if (!months)
                return CtlExit::BadArguments;
            (qstrcmp(name, "full-months") == 0 ? policy.fullMonths : policy.maskedMonths) = *months;
        }
        // The check lets only "3" and "4" through, so toInt() has a number to read here.
        if (p.isSet(QStringLiteral("mask-digits")))
            policy.maskDigits = p.value(QStringLiteral("mask-digits")).trimmed().toInt();
        // The merged policy can be judged only now: a given --masked-months 6 may meet a stored
        // --full-months 12, which the check on the options alone cannot see.
        if (const std::optional<QString> problem = policy.problem(run.session.texts()))
            return badArguments(QStringLiteral("archive policy: %1").arg(*problem));
        // The new policy takes the place of the device's old entry: with entries for the whole
        // archive and for A, setting A previews the new A and the untouched whole-archive entry.
        // Keeping the old A too would give the preview two policies for one device.
        QList<RetentionPolicy> after { policy };
        for (const RetentionPolicy &stored : *all)
            if (stored.device != device)
                after << stored;
        const std::optional<bool> go = confirmedChange(after);
        if (!go)
            return CtlExit::ArchiveFailed;
        if (!*go)
            return CtlExit::BadArguments;
        if (!archive.setRetentionPolicy(policy))
            return archiveFailed(archive.lastError());
    }
    // Read again after a change, so that what is printed is what the archive now holds. Every
    // stored policy is listed, not only the one changed.
    const std::optional<QList<RetentionPolicy>> all = archive.retentionPolicies();
    if (!all)
        return archiveFailed(archive.lastError());
    if (all->isEmpty())
        CtlConsole::output(CtlConsole::text(CtlKey::CtlPolNessuna).arg(archive.displayName()));
    for (const RetentionPolicy &policy : *all)
        CtlConsole::output(policyText(policy));
    if (set)
        CtlConsole::error(CtlConsole::text(CtlKey::CtlPolSalvata));
    return CtlExit::Success;
}

} // namespace

// The retention policy: shown, set or taken away.
CtlAction archivePolicyAction()
{
    CtlAction a;
    a.name = QStringLiteral("policy");
    a.synopsis
        = QStringLiteral("[--full-months F] [--masked-months M] [--mask-digits N] [--clear]");
    a.description = QStringLiteral(
        "Prints the retention policy; with --full-months, --masked-months or\n"
        "--mask-digits sets it for the whole archive, or for the device of --device\n"
        "(--clear takes it away). A change that would mask or delete calls at once prints\n"
        "them and needs --yes. No policy is set at first: every call is kept whole.");
    a.options = {
        { QStringLiteral("full-months"),
            QStringLiteral("Months a call is kept whole (0 to 1200, or never)."),
            QStringLiteral("F") },
        { QStringLiteral("masked-months"),
            QStringLiteral("Months from the call after which only its counts per day\n"
                           "are kept (at least --full-months; never: kept masked for ever)."),
            QStringLiteral("M") },
        { QStringLiteral("mask-digits"),
            QStringLiteral("The last digits masking deletes and every output hides (3 or 4)."),
            QStringLiteral("N") },
        { QStringLiteral("clear"), QStringLiteral("Takes the policy away.") },
        { QStringLiteral("yes"),
            QStringLiteral("Confirms a policy that masks or deletes calls at once.") },
    };
    a.check = [](CtlRun &run) {
        if (run.arguments.size() != 1)
            return badArguments(
                CtlConsole::text(CtlKey::CtlArchSenzaFile).arg(run.arguments.at(0)));
        if (settingPolicy(run) && run.parser.isSet(QStringLiteral("clear")))
            return badArguments(CtlConsole::text(CtlKey::CtlPolCancellaOImposta));
        // Only the validity matters here and the parsed value is dropped; archivePolicy() parses
        // again to get it. A bad value is thus reported before the archive is opened.
        for (const char *name : { "full-months", "masked-months" })
            if (run.parser.isSet(QLatin1String(name)) && !monthsOption(run, QLatin1String(name)))
                return CtlExit::BadArguments;
        if (run.parser.isSet(QStringLiteral("mask-digits"))) {
            // Compared as text, so "03" is refused while spaces around the digit are not.
            const QString digits = run.parser.value(QStringLiteral("mask-digits")).trimmed();
            if (digits != QLatin1String("3") && digits != QLatin1String("4"))
                return badArguments(CtlConsole::text(CtlKey::CtlCifreMascherate));
        }
        return CtlExit::Success;
    };
    a.run = archivePolicy;
    return a;
}
