/*
 * Prints or replaces an archive's alert rules, lists the alerts they raised, and runs the
 * configured alert command for one batch. Each of these entry points opens a CallArchive of its
 * own at the session's location, so between them they have only the run and its session in common.
 * A listing goes from filter to archive, then through rights and access log when whole numbers are
 * asked for, then through an optional recheck, the listing itself and an optional acknowledgement.
 * Its exit code tells whether unacknowledged alerts remain among those listed.
 */
#include "ctl/cmd_alerts.h"

#include "archive/archiveroles.h"
#include "archive/callalerts.h"
#include "archive/callarchive.h"
#include "archive/packedcalltime.h"
#include "ctl/cmd_report.h"
#include "ctl/console.h"
#include "ctl/session.h"
#include "lang/extratexts.h"
#include "viewer/alertlines.h"

#include <QDir>
#include <QFile>

namespace {

// Prints the reason and hands back the exit code, so that a caller can leave with one return
// statement. The error must come from the object that failed: the archive for opening, CallAlerts
// for rules and alerts.
CtlExit archiveFailed(const ArchiveError &error)
{
    CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(error.message));
    return CtlExit::ArchiveFailed;
}

// No time stays no time: a period left open at one end reaches the recheck and the alert filter as
// an open bound, not as a time of zero.
std::optional<qint64> packed(const std::optional<QDateTime> &at)
{
    if (!at)
        return std::nullopt;
    return PackedCallTime(*at).value();
}

// How long the alert command may run before it is stopped (ms).
constexpr int kCommandMs = 120000;

} // namespace

QList<QCommandLineOption> archiveAlertOptions()
{
    return {
        { QStringLiteral("set"),
            QStringLiteral("rules: takes the alert rules of FILE in place of the archive's."),
            QStringLiteral("FILE") },
        { QStringLiteral("all"),
            QStringLiteral("alerts: every alert of the period, acknowledged ones too.") },
        { QStringLiteral("acknowledge"),
            QStringLiteral("alerts: acknowledges the alerts it writes, in the name of this PC's "
                           "user.") },
        { QStringLiteral("recheck"),
            QStringLiteral("alerts: applies the rules to the archived calls of the period first\n"
                           "(an alert already raised is not raised again).") },
    };
}

CtlExit archiveRules(CtlRun &run)
{
    const bool set = run.parser.isSet(QStringLiteral("set"));
    // A new archive is made with the rules it starts with, as the window would.
    run.session.paths().makeDataDir();
    CallArchive::Options options;
    options.texts = run.session.texts();
    // Printing the rules is a read: an archive that cannot be written here is
    // read as it is.
    options.readOnlyIfUnwritable = !set;
    // Opened before FILE is read, so an archive that fails to open is reported ahead of an
    // unreadable rules file.
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    CallAlerts alerts(archive);
    if (!set) {
        const std::optional<QString> text = alerts.rulesText();
        if (!text)
            return archiveFailed(alerts.lastError());
        // Drops one final newline at most: a text ending in two newlines still ends in one.
        CtlConsole::output(text->endsWith(QLatin1Char('\n')) ? text->chopped(1) : *text);
        return CtlExit::Success;
    }
    const QString path = run.parser.value(QStringLiteral("set"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlRegoleIlleggibili)
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
        return CtlExit::FileError;
    }
    const QByteArray bytes = file.readAll();
    // A zero byte shows that the file is not plain UTF-8 text (in UTF-16 the letter A is stored as
    // the bytes 41 and 00). It is turned away before decoding, so the archive keeps its present
    // rules.
    if (bytes.contains('\0')) {
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlRegoleIlleggibili)
                              .arg(QDir::toNativeSeparators(path),
                                  CtlConsole::text(ExtraTexts::Key::CtlRegoleNonTesto)));
        return CtlExit::FileError;
    }
    const QString text = QString::fromUtf8(bytes);
    if (!alerts.setRulesText(text)) {
        // A refusal is about the text given and so ends as bad arguments; an error of another kind
        // gets the archive's own code.
        if (alerts.lastError().kind == ArchiveError::Kind::Refused) {
            CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlRegoleInvariate)
                                  .arg(alerts.lastError().message));
            return CtlExit::BadArguments;
        }
        return archiveFailed(alerts.lastError());
    }
    CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlRegoleImpostate)
                          .arg(archive.displayName(), QDir::toNativeSeparators(path)));
    return CtlExit::Success;
}

CtlExit archiveAlerts(CtlRun &run)
{
    const QCommandLineParser &p = run.parser;
    CallFilter filter;
    if (const CtlExit bad = readCallFilter(run, QStringLiteral("alerts"), filter);
        bad != CtlExit::Success)
        return bad;
    const bool recheck = p.isSet(QStringLiteral("recheck"));
    const bool acknowledge = p.isSet(QStringLiteral("acknowledge"));
    CallArchive::Options options;
    options.texts = run.session.texts();
    // Only a recheck, which can raise alerts, and an acknowledgement, which marks them, need to
    // write; a plain listing opens the archive for reading.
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
                CtlConsole::text(ExtraTexts::Key::CtlNonNumeriCompleti).arg(archive.displayName()));
            return CtlExit::ArchiveFailed;
        }
        // The entry holds the filter and, with --all, that acknowledged alerts were included too.
        // It is required, so when it cannot be written the command ends before any alert is
        // printed.
        AccessDetails details(AccessDetails::Kind::AlertsShown);
        details.set(QLatin1String("filter"), filter.logValues());
        if (p.isSet(QStringLiteral("all")))
            details.set(QLatin1String("every"), true);
        if (!logExport(run, AccessEntry::Action::FullNumbers, details, true))
            return CtlExit::ArchiveFailed;
    }
    CallAlerts alerts(archive);
    alerts.setCategories(view.categories);

    const std::optional<qint64> from = packed(filter.from);
    const std::optional<qint64> to = packed(filter.to);
    // Comes before the listing, so that alerts raised here appear in the same output and can be
    // acknowledged by the same run. It is given only the period: the device and the user narrow
    // the listing, not the recheck.
    if (recheck) {
        const std::optional<qint64> raised = alerts.recheck(from, to);
        if (!raised)
            return archiveFailed(alerts.lastError());
        CtlConsole::error(view.texts
                              .counted(ExtraTexts::Key::MessAvvisoRicontrollato,
                                  ExtraTexts::Key::MessAvvisiRicontrollati, *raised)
                              .arg(*raised));
    }
    AlertFilter which;
    which.from = from;
    which.to = to;
    which.device = filter.device;
    if (!filter.users.isEmpty())
        which.user = filter.users.first();
    which.unacknowledgedOnly = !p.isSet(QStringLiteral("all"));
    const std::optional<QList<StoredAlert>> listed = alerts.alerts(which);
    if (!listed)
        return archiveFailed(alerts.lastError());
    QStringList lines;
    // The listed alerts nobody has acknowledged yet. If --all lists five alerts and two are
    // unacknowledged, five lines are printed and two ids are kept here.
    QList<qint64> open;
    for (const StoredAlert &a : *listed) {
        lines << alertLine(a, view.texts, view.names, filter.fullNumbers);
        if (!a.acknowledged())
            open << a.id;
    }
    if (!lines.isEmpty())
        CtlConsole::output(lines.join(QLatin1Char('\n')));
    // The lines are already printed at this point, so no alert is acknowledged without having been
    // shown. A failure here returns the archive's code with the listing already on the output.
    if (acknowledge && !open.isEmpty()) {
        const std::optional<qint64> done = alerts.acknowledge(open, CallAlerts::currentUser());
        if (!done)
            return archiveFailed(alerts.lastError());
        CtlConsole::error(view.texts
                              .counted(ExtraTexts::Key::MessAvvisoConfermato,
                                  ExtraTexts::Key::MessAvvisiConfermati, *done)
                              .arg(*done));
        // Without this the return below would still report the alerts just acknowledged as open.
        open.clear();
    }
    // A scheduled task tells by the code that someone has alerts to look at.
    return open.isEmpty() ? CtlExit::Success : CtlExit::AlertsOpen;
}

void runAlertCommand(CtlRun &run, qint64 batchId)
{
    const QString command = run.session.alertCommand();
    // Decided before the archive is opened: without a command or a positive batch number there is
    // nothing to run.
    if (command.isEmpty() || batchId <= 0)
        return;
    CallArchive::Options options;
    options.texts = run.session.texts();
    options.readOnly = true;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return;
    const ArchiveViewSetup view(run, archive);
    const std::optional<QStringList> lines
        = batchAlertLines(archive, batchId, view.texts, view.names);
    if (!lines || lines->isEmpty())
        return;
    AlertCommand runner;
    runner.setTexts(view.texts);
    QString failure;
    // If the start fails, the reason it gave stays in place; otherwise the result of the wait
    // replaces it, and an empty text means there is nothing to report. The caller is held up for
    // as long as the wait lasts, two minutes at most.
    if (runner.start(command, *lines, &failure))
        failure = runner.waitForEnd(kCommandMs);
    if (!failure.isEmpty())
        CtlConsole::error(view.texts.text(ExtraTexts::Key::MessComandoAvvisiFallito).arg(failure));
}
