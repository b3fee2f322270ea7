/*
 * Writes a PDF report from the call archive, and holds the steps an export shares with it: options
 * to filter, opening with a check of the login's rights, and the line in the access log.
 * archiveReport() shows the order they need: the filter is checked before the archive is opened,
 * ArchiveViewSetup reads from the opened archive, and the log line is settled before report data
 * is gathered or a file written. Each step prints its own reason on failure, so a caller has only
 * to return the exit code.
 */
#include "ctl/cmd_report.h"

#include "archive/archiveroles.h"
#include "archive/callarchive.h"
#include "ctl/console.h"
#include "ctl/session.h"
#include "lang/extratexts.h"
#include "settings/settings.h"
#include "viewer/callreport.h"
#include "viewer/callview.h"
#include "viewer/report/reportpainter.h"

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
    // The pattern fixes the shape and QDate then tests the calendar: "2024-02-30" matches but is
    // no valid date and gives nothing, while "2024-3-5" already fails the pattern.
    if (QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(t).hasMatch()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        // With 2024-03-05 for both --from and --to, the filter runs from the start to the end of
        // that day instead of being an empty moment.
        return end ? CallFilter::endOfDay(d) : CallFilter::startOfDay(d);
    }
    // A value with a time is taken as it stands and end plays no part: "2024-03-05T17:42" means
    // 17:42:00 at either end of the range.
    if (QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}$"))
            .match(t)
            .hasMatch()) {
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

} // namespace

QList<QCommandLineOption> archiveReportOptions()
{
    return {
        { QStringLiteral("calls"),
            QStringLiteral("report: list every call, not only the totals.") },
        { QStringLiteral("all-alerts"),
            QStringLiteral("report: list every alert of the period, acknowledged ones too (by "
                           "default the alerts are counted per rule and per user, and only those "
                           "not yet acknowledged are listed, up to two pages).") },
        { QStringLiteral("full-numbers"),
            QStringLiteral("report, export: show the dialled numbers in full (by default their "
                           "last three digits are hidden, and the report says so).") },
    };
}

// Works on the raw arguments, so it can be asked before a parser or an application object exists.
// The first "archive" that has a word after it decides: "archive report OUT.pdf" gives true,
// "archive" as the last word gives false.
bool reportRequested(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "archive") == 0)
            return std::strcmp(argv[i + 1], "report") == 0;
    return false;
}

// Fields whose option is absent keep what the caller passed, except fullNumbers, which is set
// either way. After a refusal the filter may be half filled and is not to be used.
CtlExit readCallFilter(const CtlRun &run, const QString &action, CallFilter &filter)
{
    const QCommandLineParser &p = run.parser;
    // A year is refused with the name of the action rather than ignored, so nobody takes it for a
    // limit on the period.
    if (p.isSet(QStringLiteral("year")))
        return badArguments(CtlConsole::text(ExtraTexts::Key::CtlNonPrendeAnno).arg(action));
    for (const char *name : { "from", "to" }) {
        const QString option = QLatin1String(name);
        if (!p.isSet(option))
            continue;
        const auto at = dateOption(p.value(option), option == QLatin1String("to"));
        if (!at)
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlDate).arg(option));
        (option == QLatin1String("to") ? filter.to : filter.from) = *at;
    }
    // An empty period is a mistake, not an empty file.
    if (filter.from && filter.to && *filter.from > *filter.to)
        return badArguments(CtlConsole::text(ExtraTexts::Key::CtlDaDopoA));
    if (p.isSet(QStringLiteral("user"))) {
        const auto user = wholeNumber(p.value(QStringLiteral("user")).trimmed(), 3);
        // 254 is the last user number accepted; 255 is refused. The one number given becomes the
        // whole list of users.
        if (!user || *user > 254)
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlUtente));
        filter.users = { *user };
    }
    // A device name that was not given on purpose does not narrow the filter.
    if (run.session.deviceNameGiven())
        filter.device = run.session.deviceName();
    filter.fullNumbers = p.isSet(QStringLiteral("full-numbers"));
    return CtlExit::Success;
}

// The archive must be open already, since the categories, the entry names and the login's rights
// are read from it. The member query was built on categories and names before this body runs, so
// both are filled in place here.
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

// The rights can be asked only once the archive is open, hence the order. A login that reads calls
// but only masked numbers passes here unless the filter asks for full numbers.
CtlExit openForExport(CtlRun &run, CallArchive &archive, const CallFilter &filter)
{
    if (!archive.open(run.session.archiveLocation())) {
        CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(archive.lastError().message));
        return CtlExit::ArchiveFailed;
    }
    const ArchiveRoles::Rights rights = ArchiveRoles::rightsOf(archive);
    if (!rights.readCalls) {
        CtlConsole::error(
            CtlConsole::text(ExtraTexts::Key::CtlNonLeggeChiamate).arg(archive.displayName()));
        return CtlExit::ArchiveFailed;
    }
    if (filter.fullNumbers && !rights.fullNumbers) {
        CtlConsole::error(
            CtlConsole::text(ExtraTexts::Key::CtlNonNumeriCompleti).arg(archive.displayName()));
        return CtlExit::ArchiveFailed;
    }
    return CtlExit::Success;
}

bool logExport(CtlRun &run, AccessEntry::Action action, const AccessDetails &details, bool required)
{
    const ArchiveError error
        = AccessLog::append(run.session.archiveLocation(), action, details, run.session.texts());
    if (!error.isError())
        return true;
    CtlConsole::error(CtlConsole::text(
        required ? ExtraTexts::Key::CtlEsportNonAnnotata : ExtraTexts::Key::CtlEsportSenzaRiga)
                          .arg(error.message));
    // With a failed log line, required set gives false and the caller must stop; required not set
    // gives true and the caller goes on after the message.
    return !required;
}

CtlExit archiveReport(CtlRun &run)
{
    const QCommandLineParser &p = run.parser;
    CallFilter filter;
    if (const CtlExit bad = readCallFilter(run, QStringLiteral("report"), filter);
        bad != CtlExit::Success)
        return bad;

    // Read-only is set on a copy, so the session's own options are unchanged for whoever asks for
    // them next.
    CallArchive::Options options = run.session.archiveOptions();
    options.readOnly = true;
    CallArchive archive(options);
    if (const CtlExit failed = openForExport(run, archive, filter); failed != CtlExit::Success)
        return failed;
    const ArchiveViewSetup view(run, archive);
    // The action word is argument 0 in "report OUT.pdf", so the file is argument 1.
    const QString out = QFileInfo(run.arguments.at(1)).absoluteFilePath();
    // The two switches are put into the details only when set: a line without them stands for a
    // report of totals with the default alerts.
    AccessDetails details(AccessDetails::Kind::ReportWritten);
    details.set(QLatin1String("filter"), filter.logValues());
    if (p.isSet(QStringLiteral("calls")))
        details.set(QLatin1String("itemised"), true);
    if (p.isSet(QStringLiteral("all-alerts")))
        details.set(QLatin1String("every"), true);
    // The line is required only for full numbers. It comes before the data is read, so it records
    // the request, even if building or writing the report then fails.
    if (!logExport(run, AccessEntry::Action::PdfReport,
            details.set(QLatin1String("to"), QDir::toNativeSeparators(out)), filter.fullNumbers))
        return CtlExit::ArchiveFailed;

    CallReportRequest request;
    request.filter = filter;
    request.itemised = p.isSet(QStringLiteral("calls"));
    request.allAlerts = p.isSet(QStringLiteral("all-alerts"));
    QString error;
    const std::optional<CallReportData> data
        = buildCallReport(archive.database(), view.query, request, view.texts, &error);
    if (!data) {
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlArchivioIlleggibile)
                              .arg(archive.displayName(), error));
        return CtlExit::ArchiveFailed;
    }
    // A file that cannot be written gives FileError, apart from the ArchiveFailed of the steps
    // before, so a script can tell a bad path from an archive problem.
    if (!writeCallReportPdf(out, *data, &error)) {
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlFileNonScritto)
                              .arg(QDir::toNativeSeparators(out), error));
        return CtlExit::FileError;
    }
    CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlRapportoScritto)
                          .arg(data->totals.total())
                          .arg(QDir::toNativeSeparators(out)));
    return CtlExit::Success;
}
