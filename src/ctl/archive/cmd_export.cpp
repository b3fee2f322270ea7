/*
 * Writes the calls a filter selects from the archive to a CSV file. The filter is parsed in the
 * check, to refuse bad options early, and parsed again in exportCalls, which uses it to open the
 * archive, to fill the log entry and to choose the rows. The export is logged before the first row
 * is written, and a failed log entry stops it. Errors of the archive and errors of the output file
 * get different messages and exit codes.
 */
#include "archive/callarchive.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"
#include "viewer/csvwriter.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Runs after the check, so the second argument is there and the separator is one of the accepted
// ones.
CtlExit exportCalls(CtlRun &run)
{
    CallFilter filter;
    if (const CtlExit bad = readCallFilter(run, filter); bad != CtlExit::Success)
        return bad;

    CallArchive::Options options = run.session.archiveOptions();
    // The rows are only read through this archive object, so it never needs to write.
    options.readOnly = true;
    CallArchive archive(options);
    if (const CtlExit failed = openForExport(run, archive, filter); failed != CtlExit::Success)
        return failed;
    const ArchiveViewSetup view(run, archive);
    // Made absolute so that the log entry and the messages name the file in full: calls.csv alone
    // would say nothing once the working folder is forgotten.
    const QString out = QFileInfo(run.arguments.at(1)).absoluteFilePath();
    // The entry holds the filter, the target file and whether full numbers were asked for. It
    // comes before the write, so a file cannot appear without its entry; the price is that an
    // entry may stand for an export that failed afterwards.
    if (!logExport(run, AccessEntry::Action::CsvExport,
            AccessDetails(AccessDetails::Kind::CallsExported)
                .set(QLatin1String("filter"), filter.logValues())
                .set(QLatin1String("to"), QDir::toNativeSeparators(out)),
            filter.fullNumbers))
        return CtlExit::ArchiveFailed;
    CallCsv::Failure failure;
    // The optional tells failure from success and the number inside counts the calls. A filter
    // that matches nothing can give 0, which is still a success, so the tests below look at the
    // optional and not at its value.
    const std::optional<qint64> written
        = CallCsv::write(archive.database(), view.query, filter, out, view.texts, &failure,
            CsvWriter::separatorOf(run.parser.value(QStringLiteral("separator"))));
    // failure.archive says which side broke. Here the archive could not be read, so the message
    // names the archive.
    if (!written && failure.archive) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlArchivioIlleggibile)
                              .arg(archive.displayName(), failure.text));
        return CtlExit::ArchiveFailed;
    }
    // What is left is the output file, a full disk for instance, so the message names the file and
    // the exit code is FileError.
    if (!written) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlFileNonScritto)
                              .arg(QDir::toNativeSeparators(out), failure.text));
        return CtlExit::FileError;
    }
    CtlConsole::error(CtlConsole::text(CtlKey::CtlChiamateEsportate)
                          .arg(*written)
                          .arg(QDir::toNativeSeparators(out)));
    return CtlExit::Success;
}

} // namespace

// The archived calls as CSV, as the archive window exports them.
CtlAction archiveExportAction()
{
    CtlAction a;
    a.name = QStringLiteral("export");
    a.synopsis = QStringLiteral("OUT.csv");
    a.description = QStringLiteral(
        "Writes the archived calls to OUT.csv (CSV, UTF-8, ISO 8601 dates) with the\n"
        "window's columns (device, date, time, user, name, number, category), all of them\n"
        "or those of --from, --to, --user and --device; the last three digits of every\n"
        "number (four where the retention policy says so) are hidden unless\n"
        "--full-numbers.");
    a.options = {
        { QStringLiteral("from"),
            QStringLiteral("The calls from this date (YYYY-MM-DD or YYYY-MM-DDThh:mm) on."),
            QStringLiteral("DATE") },
        { QStringLiteral("to"),
            QStringLiteral("The calls up to this date (a date alone: to its end)."),
            QStringLiteral("DATE") },
        { QStringLiteral("user"), QStringLiteral("The calls of this user number only."),
            QStringLiteral("N") },
        { QStringLiteral("separator"),
            QStringLiteral("The separator of the fields: ',' (the default), ';' (as\n"
                           "spreadsheets in Italian and most European languages expect) or tab."),
            QStringLiteral("SEP") },
        { QStringLiteral("full-numbers"),
            QStringLiteral("Writes the dialled numbers in full (by default their last three "
                           "digits are hidden).") },
    };
    a.check = [](CtlRun &run) {
        // One argument ahead of the operands and OUT.csv make 2.
        if (run.arguments.size() != 2)
            return badArguments(CtlConsole::text(CtlKey::CtlArchFile).arg(run.arguments.at(0)));
        if (run.parser.isSet(QStringLiteral("separator"))) {
            // The value is trimmed and the word tab is taken in any case, so TAB passes. A real
            // tab character is trimmed away to nothing and refused: the word has to be written
            // out.
            const QString s = run.parser.value(QStringLiteral("separator")).trimmed();
            if (s != QLatin1String(";") && s != QLatin1String(",")
                && s.compare(QLatin1String("tab"), Qt::CaseInsensitive) != 0)
                return badArguments(CtlConsole::text(CtlKey::CtlSeparatore));
        }
        // This filter is thrown away; reading it here reports a bad date or user before the
        // archive is touched.
        CallFilter filter;
        return readCallFilter(run, filter);
    };
    a.run = exportCalls;
    return a;
}
