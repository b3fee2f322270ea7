/*
 * Holds what several archive commands share: reading the call filter from the options, opening an
 * archive for export with its rights tested, logging the export, asking for --yes, parsing batch
 * numbers and running the alert command. The helpers print their own messages and hand back an
 * exit code, a bool or an empty optional, so a caller just returns and does not report again. An
 * export reads the filter first, then calls openForExport(), builds ArchiveViewSetup from the open
 * archive and calls logExport().
 */
#include "ctl/archive/shared.h"

#include "archive/archiveroles.h"
#include "archive/callalerts.h"
#include "archive/callarchive.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "viewer/alertlines.h"
#include "viewer/viewerkeys.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>

namespace {

// "2024-03-05" or "2024-03-05T17:42"; a date alone at the end of a range is
// its whole day.
std::optional<QDateTime> dateOption(const QString &text, bool end)
{
    const QString t = text.trimmed();
    // The pattern fixes the shape and QDate tests the day: "2024-3-5" fails the first,
    // "2024-02-30" passes it and fails the second.
    if (QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(t).hasMatch()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        // For --to 2024-03-05 this gives the end of that day, so its calls are included; for
        // --from it gives the start.
        return end ? CallFilter::endOfDay(d) : CallFilter::startOfDay(d);
    }
    if (QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}$"))
            .match(t)
            .hasMatch()) {
        // A time given is taken as it stands at both ends of the range; the end flag matters only
        // for a date alone.
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

// How long the alert command may run before it is stopped (ms).
constexpr int kCommandMs = 120000;

} // namespace

CtlExit archiveFailed(const ArchiveError &error)
{
    CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(error.message));
    return CtlExit::ArchiveFailed;
}

// Works on the raw arguments, so it needs no parser. Only the first "archive" counts, and the word
// right after it decides: "archive report x.pdf" is true, "archive policy report" is false. The
// loop stops one short of the end, so a last word "archive" has no follower to read and gives
// false.
bool reportRequested(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "archive") == 0)
            return std::strcmp(argv[i + 1], "report") == 0;
    return false;
}

// Fills the filter step by step, so after a failure it may be partly filled and is not to be used.
// A bound not given stays unset, and equal bounds are accepted.
CtlExit readCallFilter(const CtlRun &run, CallFilter &filter)
{
    const QCommandLineParser &p = run.parser;
    for (const char *name : { "from", "to" }) {
        const QString option = QLatin1String(name);
        if (!p.isSet(option))
            continue;
        const auto at = dateOption(p.value(option), option == QLatin1String("to"));
        if (!at)
            return badArguments(CtlConsole::text(CtlKey::CtlDate).arg(option));
        (option == QLatin1String("to") ? filter.to : filter.from) = *at;
    }
    // An empty period is a mistake, not an empty file.
    if (filter.from && filter.to && *filter.from > *filter.to)
        return badArguments(CtlConsole::text(CtlKey::CtlDaDopoA));
    if (p.isSet(QStringLiteral("user"))) {
        const auto user = wholeNumber(p.value(QStringLiteral("user")).trimmed(), 3);
        if (!user || *user > 254)
            return badArguments(CtlConsole::text(CtlKey::CtlUtente));
        filter.users = { *user };
    }
    // The device narrows the filter only when it was named; otherwise the calls of all devices
    // stay in.
    if (run.session.deviceNameGiven())
        filter.device = run.session.deviceName();
    filter.fullNumbers = p.isSet(QStringLiteral("full-numbers"));
    return CtlExit::Success;
}

// The archive has to be open already. The texts are set first because reading the categories needs
// them.
ArchiveViewSetup::ArchiveViewSetup(CtlRun &run, CallArchive &archive)
{
    // In the language of the session: the settings' or --lang.
    texts = run.session.texts();
    // The archive's categories, as every PC reads them; an archive without any
    // (opened for reading here) is read by the file beside the settings.
    const QString settingsFolder = QFileInfo(run.session.paths().settingsFile()).absolutePath();
    categories
        = archive.categories(texts, QDir(settingsFolder).filePath(CallCategories::fileName()));
    names.setBuiltIn(run.session.stringhe().NomeChiunque(), run.session.stringhe().NomeUtente());
    loadEntryNames(archive.database(), names);
    // A login that may not see the whole digits reads the server's masked view.
    query.setCallSource(ArchiveRoles::rightsOf(archive).callSource());
}

CtlExit openForExport(CtlRun &run, CallArchive &archive, const CallFilter &filter)
{
    if (!archive.open(run.session.archiveLocation())) {
        CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(archive.lastError().message));
        return CtlExit::ArchiveFailed;
    }
    // The rights can be read only from an open archive. A request for full numbers without the
    // right to them is refused, not quietly answered with masked ones.
    const ArchiveRoles::Rights rights = ArchiveRoles::rightsOf(archive);
    if (!rights.readCalls) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlNonLeggeChiamate).arg(archive.displayName()));
        return CtlExit::ArchiveFailed;
    }
    if (filter.fullNumbers && !rights.fullNumbers) {
        CtlConsole::error(
            CtlConsole::text(CtlKey::CtlNonNumeriCompleti).arg(archive.displayName()));
        return CtlExit::ArchiveFailed;
    }
    return CtlExit::Success;
}

// The result tells whether the export may go on: true when the entry was written, and also when it
// failed but was not required. The entry goes through logOnce() and the archive's location, not
// through the caller's archive, which the report command opens read-only.
bool logExport(CtlRun &run, AccessEntry::Action action, const AccessDetails &details, bool required)
{
    const ArchiveError error
        = CallArchive::logOnce(run.session.archiveLocation(), action, details, run.session.texts());
    if (!error.isError())
        return true;
    CtlConsole::error(
        CtlConsole::text(required ? CtlKey::CtlEsportNonAnnotata : CtlKey::CtlEsportSenzaRiga)
            .arg(error.message));
    return !required;
}

// Never waits for an answer: without --yes it says what would be done and returns false, and the
// operator has to run the command again.
bool confirmed(const CtlRun &run, const QString &what)
{
    if (run.parser.isSet(QStringLiteral("yes")))
        return true;
    CtlConsole::error(CtlConsole::text(CtlKey::CtlConferma).arg(what));
    return false;
}

std::optional<qint64> idOption(const QString &name, const QString &value)
{
    const auto id = wholeNumber(value.trimmed(), 18);
    // Batch numbers start at 1, so 0 is refused like a value that is no number.
    if (!id || *id < 1) {
        badArguments(CtlConsole::text(CtlKey::CtlNumeroGruppo).arg(name));
        return std::nullopt;
    }
    return *id;
}

// Returns nothing because the alert command does not decide the exit of its caller. No command
// set, no batch, an archive that does not open or a batch without alerts all end it quietly.
void runAlertCommand(CtlRun &run, qint64 batchId)
{
    const QString command = run.session.alertCommand();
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
    // waitForEnd() runs only after a successful start, and its result replaces the text. Either
    // way an empty text means there is nothing to report. The wait is limited to 120000 ms, two
    // minutes.
    if (runner.start(command, *lines, &failure))
        failure = runner.waitForEnd(kCommandMs);
    if (!failure.isEmpty())
        CtlConsole::error(view.texts.text(ViewerKey::MessComandoAvvisiFallito).arg(failure));
}
