/*
 * Writes a report on the archive's calls to a PDF file without opening a window. The options
 * become a CallFilter, the archive is opened read-only with the login's rights tested against that
 * filter, and the export is entered in the access log. Then buildCallReport() collects the data
 * and writeCallReportPdf() puts it on disk. The log entry comes before the data is read, so an
 * export that must be logged can still be stopped.
 */
#include "archive/callarchive.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"
#include "viewer/callreport.h"
#include "viewer/callview.h"
#include "viewer/report/reportpainter.h"

#include <QDir>
#include <QFileInfo>

namespace {

CtlExit archiveReport(CtlRun &run)
{
    const QCommandLineParser &p = run.parser;
    CallFilter filter;
    if (const CtlExit bad = readCallFilter(run, filter); bad != CtlExit::Success)
        return bad;

    CallArchive::Options options = run.session.archiveOptions();
    options.readOnly = true;
    CallArchive archive(options);
    // The filter has to be complete by now, since the rights needed depend on whether it asks for
    // full numbers.
    if (const CtlExit failed = openForExport(run, archive, filter); failed != CtlExit::Success)
        return failed;
    // Needs the open archive: the categories, the entry names and the source the calls are read
    // from all come from it.
    const ArchiveViewSetup view(run, archive);
    // Made absolute so that the log entry tells where the file went whatever folder the command
    // was started in.
    const QString out = QFileInfo(run.arguments.at(1)).absoluteFilePath();
    AccessDetails details(AccessDetails::Kind::ReportWritten);
    details.set(QLatin1String("filter"), filter.logValues());
    if (p.isSet(QStringLiteral("calls")))
        details.set(QLatin1String("itemised"), true);
    if (p.isSet(QStringLiteral("all-alerts")))
        details.set(QLatin1String("every"), true);
    // With full numbers the entry is required, and a failure to write it ends the command before
    // any number is read. With hidden digits a failure is only reported and the report goes on.
    if (!logExport(run, AccessEntry::Action::PdfReport,
            details.set(QLatin1String("to"), QDir::toNativeSeparators(out)), filter.fullNumbers))
        return CtlExit::ArchiveFailed;

    // The request repeats the two switches that went into the log details above; a new switch
    // belongs in both places, or the log would not tell what the report shows.
    CallReportRequest request;
    request.filter = filter;
    request.itemised = p.isSet(QStringLiteral("calls"));
    request.allAlerts = p.isSet(QStringLiteral("all-alerts"));
    QString error;
    const std::optional<CallReportData> data
        = buildCallReport(archive.database(), view.query, request, view.texts, &error);
    if (!data) {
        CtlConsole::error(
            CtlConsole::text(CtlKey::CtlArchivioIlleggibile).arg(archive.displayName(), error));
        return CtlExit::ArchiveFailed;
    }
    // The same error string serves both steps, but the exit differs: ArchiveFailed when the data
    // could not be collected, FileError when the PDF could not be written.
    if (!writeCallReportPdf(out, *data, &error)) {
        CtlConsole::error(
            CtlConsole::text(CtlKey::CtlFileNonScritto).arg(QDir::toNativeSeparators(out), error));
        return CtlExit::FileError;
    }
    CtlConsole::error(CtlConsole::text(CtlKey::CtlRapportoScritto)
                          .arg(data->totals.total())
                          .arg(QDir::toNativeSeparators(out)));
    return CtlExit::Success;
}

} // namespace

// The report of the archive window as a PDF file, without a window.
CtlAction archiveReportAction()
{
    CtlAction a;
    a.name = QStringLiteral("report");
    a.synopsis = QStringLiteral("OUT.pdf");
    a.description = QStringLiteral(
        "Writes the report of the archive window to OUT.pdf: the calls per user,\n"
        "category and month and the charts, for --from, --to, --user and --device.");
    a.options = {
        { QStringLiteral("from"),
            QStringLiteral("The calls from this date (YYYY-MM-DD or YYYY-MM-DDThh:mm) on."),
            QStringLiteral("DATE") },
        { QStringLiteral("to"),
            QStringLiteral("The calls up to this date (a date alone: to its end)."),
            QStringLiteral("DATE") },
        { QStringLiteral("user"), QStringLiteral("The calls of this user number only."),
            QStringLiteral("N") },
        { QStringLiteral("calls"), QStringLiteral("Lists every call, not only the totals.") },
        { QStringLiteral("all-alerts"),
            QStringLiteral("Lists every alert of the period, acknowledged ones too (by "
                           "default the alerts are counted per rule and per user, and only those "
                           "not yet acknowledged are listed, up to two pages).") },
        { QStringLiteral("full-numbers"),
            QStringLiteral("Shows the dialled numbers in full (by default their last three "
                           "digits are hidden, and the report says so).") },
    };
    a.check = [](CtlRun &run) {
        if (run.arguments.size() != 2)
            return badArguments(CtlConsole::text(CtlKey::CtlArchFile).arg(run.arguments.at(0)));
        // This filter is thrown away. Reading it here reports bad dates or users before the
        // archive is opened; archiveReport() reads the options again for the filter it uses.
        CallFilter filter;
        return readCallFilter(run, filter);
    };
    a.run = archiveReport;
    return a;
}
