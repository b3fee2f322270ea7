/*
 * Lists the alerts stored in the archive for a period, and on request first applies the rules
 * again or afterwards marks the alerts acknowledged. archiveAlerts() turns the arguments into a
 * CallFilter, opens the archive, settles whether full numbers may be shown, then runs recheck,
 * listing and acknowledgement through one CallAlerts object. Their order matters: the listing
 * picks up what the recheck raised, and the acknowledgement takes the ids the listing collected.
 * archiveAlertsAction() ties this to its options and an argument check.
 */
#include "archive/archiveroles.h"
#include "archive/callalerts.h"
#include "archive/callarchive.h"
#include "archive/packedcalltime.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"
#include "viewer/alertlines.h"
#include "viewer/viewerkeys.h"

namespace {

// A missing bound stays missing instead of turning into some packed number, so recheck() and the
// alert filter can tell an open end from a date.
std::optional<qint64> packed(const std::optional<QDateTime> &at)
{
    if (!at)
        return std::nullopt;
    return PackedCallTime(*at).value();
}

CtlExit archiveAlerts(CtlRun &run)
{
    const QCommandLineParser &p = run.parser;
    CallFilter filter;
    if (const CtlExit bad = readCallFilter(run, filter); bad != CtlExit::Success)
        return bad;
    const bool recheck = p.isSet(QStringLiteral("recheck"));
    const bool acknowledge = p.isSet(QStringLiteral("acknowledge"));
    CallArchive::Options options;
    options.texts = run.session.texts();
    // Plain listing opens the archive read-only; only --recheck and --acknowledge, which store
    // something, ask for write access.
    options.readOnly = !recheck && !acknowledge;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    const ArchiveViewSetup view(run, archive);
    // Whole numbers leave only for a login that may see them, and only once
    // the log says so (a read-only archive cannot: refused).
    if (filter.fullNumbers) {
        if (!ArchiveRoles::rightsOf(archive).fullNumbers) {
            CtlConsole::error(
                CtlConsole::text(CtlKey::CtlNonNumeriCompleti).arg(archive.displayName()));
            return CtlExit::ArchiveFailed;
        }
        AccessDetails details(AccessDetails::Kind::AlertsShown);
        details.set(QLatin1String("filter"), filter.logValues());
        // Records that acknowledged alerts were shown too; without --all the key is left out of
        // the entry.
        if (p.isSet(QStringLiteral("all")))
            details.set(QLatin1String("every"), true);
        if (!logExport(run, AccessEntry::Action::FullNumbers, details, true))
            return CtlExit::ArchiveFailed;
    }
    CallAlerts alerts(archive);
    alerts.setCategories(view.categories);

    const std::optional<qint64> from = packed(filter.from);
    const std::optional<qint64> to = packed(filter.to);
    if (recheck) {
        // Takes the period only: --user narrows the listing below, not the calls the rules are
        // applied to.
        const std::optional<qint64> raised = alerts.recheck(from, to);
        if (!raised)
            return archiveFailed(alerts.lastError());
        // The count goes through error(), as the acknowledgement's does, so output() carries
        // nothing but alert lines.
        CtlConsole::error(view.texts
                              .counted(ViewerKey::MessAvvisoRicontrollato,
                                  ViewerKey::MessAvvisiRicontrollati, *raised)
                              .arg(*raised));
    }
    AlertFilter which;
    which.from = from;
    which.to = to;
    which.device = filter.device;
    // Only the first user number is used; with none given, which.user keeps its default.
    if (!filter.users.isEmpty())
        which.user = filter.users.first();
    which.unacknowledgedOnly = !p.isSet(QStringLiteral("all"));
    const std::optional<QList<StoredAlert>> listed = alerts.alerts(which);
    if (!listed)
        return archiveFailed(alerts.lastError());
    QStringList lines;
    QList<qint64> open;
    for (const StoredAlert &a : *listed) {
        lines << alertLine(a, view.texts, view.names, filter.fullNumbers);
        // Collected from the listing itself, so --acknowledge covers just the alerts written in
        // this run. With --all, five alerts of which two are acknowledged leave three ids here.
        if (!a.acknowledged())
            open << a.id;
    }
    // With no alerts nothing is written, not even an empty line.
    if (!lines.isEmpty())
        CtlConsole::output(lines.join(QLatin1Char('\n')));
    // Comes after the lines are written, so no alert is acknowledged before it has been shown.
    if (acknowledge && !open.isEmpty()) {
        const std::optional<qint64> done = alerts.acknowledge(open, CallAlerts::currentUser());
        if (!done)
            return archiveFailed(alerts.lastError());
        CtlConsole::error(
            view.texts
                .counted(ViewerKey::MessAvvisoConfermato, ViewerKey::MessAvvisiConfermati, *done)
                .arg(*done));
        // Emptied so that the exit code below is Success; a failed acknowledgement has already
        // returned.
        open.clear();
    }
    // A scheduled task tells by the code that someone has alerts to look at.
    return open.isEmpty() ? CtlExit::Success : CtlExit::AlertsOpen;
}

} // namespace

// The alerts the rules raised: listed, acknowledged, or raised again.
CtlAction archiveAlertsAction()
{
    CtlAction a;
    a.name = QStringLiteral("alerts");
    a.synopsis = QStringLiteral("[--all] [--acknowledge] [--recheck]");
    a.description = QStringLiteral(
        "Writes the unacknowledged alerts (--all: every one) of --from to --to, a line\n"
        "each: date and time, user and name, rule, number (masked unless\n"
        "--full-numbers). Exit code 10 while alerts of the period are unacknowledged.");
    a.options = {
        { QStringLiteral("from"),
            QStringLiteral("The alerts of calls from this date (YYYY-MM-DD or "
                           "YYYY-MM-DDThh:mm) on."),
            QStringLiteral("DATE") },
        { QStringLiteral("to"),
            QStringLiteral("The alerts of calls up to this date (a date alone: to its end)."),
            QStringLiteral("DATE") },
        { QStringLiteral("user"), QStringLiteral("The alerts of this user number only."),
            QStringLiteral("N") },
        { QStringLiteral("all"),
            QStringLiteral("Every alert of the period, acknowledged ones too.") },
        { QStringLiteral("acknowledge"),
            QStringLiteral("Acknowledges the alerts it writes, in the name of this PC's user.") },
        { QStringLiteral("recheck"),
            QStringLiteral("Applies the rules to the archived calls of the period first\n"
                           "(an alert already raised is not raised again).") },
        { QStringLiteral("full-numbers"),
            QStringLiteral("Writes the dialled numbers in full (noted in the access log).") },
    };
    // The action's name is argument 0, so a size of 1 means that nothing else was given. The
    // filter is read here only to refuse bad values early; archiveAlerts() reads it again for its
    // own use.
    a.check = [](CtlRun &run) {
        if (run.arguments.size() != 1)
            return badArguments(
                CtlConsole::text(CtlKey::CtlArchSenzaFile).arg(run.arguments.at(0)));
        CallFilter filter;
        return readCallFilter(run, filter);
    };
    a.run = archiveAlerts;
    return a;
}
