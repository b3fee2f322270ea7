/*
 * Copies one archive into another, both named by options and neither taken from the session's own
 * archive location. readCopyLocations settles the two locations and runs twice: quietly from the
 * check, then with warnings from copyArchive, which needs the values. copyArchive then opens both
 * archives, refuses a copy onto itself, asks for the right to full numbers, logs the copy at the
 * source and only then copies. That order matters: a refusal at any of these steps comes before
 * the first record is copied.
 */
#include "archive/archivecopy.h"
#include "archive/archiveroles.h"
#include "archive/callarchive.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"

namespace {

// One of the two archives: --source (--target), or its old name --from (--to),
// said once (warn) to be going.
CtlExit readLocation(const CtlRun &run, const QString &option, const QString &oldName,
    QString &location, QString &given, bool warn)
{
    // Both names of one option together are refused, since neither value could be preferred over
    // the other.
    const QCommandLineParser &p = run.parser;
    if (p.isSet(option) && p.isSet(oldName))
        return badArguments(CtlConsole::text(CtlKey::CtlCopiaNonEntrambe).arg(option, oldName));
    // given keeps the name the user typed, so a later message about the location can speak of
    // --from rather than --source. With neither name set it is the new one, and its value comes
    // out empty.
    given = p.isSet(oldName) ? oldName : option;
    if (warn && p.isSet(oldName))
        CtlConsole::error(CtlConsole::text(CtlKey::CtlCopiaNomeVecchio).arg(oldName, option));
    location = p.value(given).trimmed();
    return CtlExit::Success;
}

// One archive into another: a branch's file to the shared server, or back.
CtlExit readCopyLocations(
    const CtlRun &run, QString &fromLocation, QString &toLocation, bool warn = false)
{
    if (run.arguments.size() != 1)
        return badArguments(CtlConsole::text(CtlKey::CtlCopiaSenzaFile));
    QString fromOption;
    QString toOption;
    if (const CtlExit bad = readLocation(
            run, QStringLiteral("source"), QStringLiteral("from"), fromLocation, fromOption, warn);
        bad != CtlExit::Success)
        return bad;
    if (const CtlExit bad = readLocation(
            run, QStringLiteral("target"), QStringLiteral("to"), toLocation, toOption, warn);
        bad != CtlExit::Success)
        return bad;
    // This catches an option left out as well as one given blank, because the values were trimmed.
    if (fromLocation.isEmpty() || toLocation.isEmpty())
        return badArguments(CtlConsole::text(CtlKey::CtlCopiaDaA));
    // The source is checked before the target, and the first bad one ends the loop, so one run
    // reports a single wrong location.
    for (const auto &[option, location] :
        { std::pair { fromOption, fromLocation }, { toOption, toLocation } })
        if (const CtlExit bad = checkLocationOption(option, location, warn);
            bad != CtlExit::Success)
            return bad;
    return CtlExit::Success;
}

CtlExit copyArchive(CtlRun &run)
{
    QString fromLocation;
    QString toLocation;
    // The check read the locations into its own variables and dropped them, so they are read again
    // here. Passing true for warn here and not in the check gives the warning about an old name
    // once.
    if (const CtlExit bad = readCopyLocations(run, fromLocation, toLocation, true);
        bad != CtlExit::Success)
        return bad;

    // The source is opened with the session's options but read-only; the target below gets default
    // options, since it is the one written to.
    CallArchive::Options reading = run.session.archiveOptions();
    reading.readOnly = true;
    CallArchive from(reading);
    if (!from.open(fromLocation))
        return archiveFailed(from.lastError());
    CallArchive to;
    if (!to.open(toLocation))
        return archiveFailed(to.lastError());
    // Two different spellings of a location can lead to one archive, so the display names are
    // compared once both are open, and not the texts of the options.
    if (from.displayName() == to.displayName())
        return badArguments(CtlConsole::text(CtlKey::CtlCopiaStesso));
    // A copy takes every whole number: only a login that may see them, and
    // only once the source's log says so.
    if (!ArchiveRoles::rightsOf(from).fullNumbers) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlNonNumeriCompleti).arg(from.displayName()));
        return CtlExit::ArchiveFailed;
    }
    // The source is open read-only through from, so the entry is written by way of its location.
    // It names the target, which tells a reader of the source's log where the records went.
    const ArchiveError logged
        = CallArchive::logOnce(fromLocation, AccessEntry::Action::ArchiveCopied,
            AccessDetails(AccessDetails::Kind::ArchiveCopied)
                .set(QLatin1String("to"), to.displayName()),
            run.session.texts());
    // Without the log entry there is no copy: going on would take full numbers out with no trace
    // at the source.
    if (logged.isError()) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlEsportNonAnnotata).arg(logged.message));
        return CtlExit::ArchiveFailed;
    }
    CtlConsole::error(
        CtlConsole::text(CtlKey::CtlCopiaIn).arg(from.displayName(), to.displayName()));
    const ArchiveCopy::Result result = ArchiveCopy::copy(from, to);
    CtlConsole::error(result.summary(run.session.texts()));
    // The summary is printed for a partial copy too; the exit code tells the two apart.
    return result.complete ? CtlExit::Success : CtlExit::ArchiveFailed;
}

// The old names of --source and --target, taken for a while with a warning.
QCommandLineOption oldName(const QString &name)
{
    // The value name makes the parser expect a value after the old option, as it does for the new
    // one; without it --from would be a bare switch and p.value would find nothing.
    QCommandLineOption o(name, QStringLiteral("The old name of an option."), QStringLiteral("A"));
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    return o;
}

} // namespace

// Every device's records of one archive into another.
CtlAction archiveCopyAction()
{
    CtlAction a;
    a.name = QStringLiteral("copy");
    a.synopsis = QStringLiteral("--source A --target B");
    a.description = QStringLiteral(
        "Copies every device's records, rights sets and entry names from the archive\n"
        "A to the archive B (a SQLite file, postgresql://... or service=NAME); what B\n"
        "holds already is not added again. The older names --from and --to of the two\n"
        "options are still taken, with a warning.");
    a.options = {
        { QStringLiteral("source"), QStringLiteral("The archive to copy from."),
            QStringLiteral("A") },
        { QStringLiteral("target"), QStringLiteral("The archive to copy into."),
            QStringLiteral("B") },
        oldName(QStringLiteral("from")),
        oldName(QStringLiteral("to")),
    };
    a.check = [](CtlRun &run) {
        QString from, to;
        return readCopyLocations(run, from, to);
    };
    a.run = copyArchive;
    return a;
}
