/*
 * Imports old download files into the call archive one step at a time and ends with a table of the
 * results. importFiles gathers the options, turns the paths into a list of files, plans them with
 * LegacyImport and then steps through the plan. The archive is opened by a callback the steps may
 * call, so it stays closed until one of them asks for it. Batches that raised alerts are collected
 * along the way, and their commands run after the archive is closed. The exit code puts archive
 * failures ahead of file failures.
 */
#include "archive/callarchive.h"
#include "archive/exportfile.h"
#include "archive/legacyimport.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"
#include "record/registeryears.h"
#include "register/exportwriter.h"

#include <QDir>
#include <memory>

namespace {

// Without --year each file's own time dates its calls.
CtlExit readImportYear(const CtlRun &run, std::optional<int> &year)
{
    const QCommandLineParser &p = run.parser;
    // year is left as it came, empty in both callers, which is how the import learns that no year
    // was given.
    if (!p.isSet(QStringLiteral("year")))
        return CtlExit::Success;
    const auto y = wholeNumber(p.value(QStringLiteral("year")).trimmed(), 4);
    if (!y || !RegisterYears::isStorable(*y))
        return badArguments(CtlConsole::text(CtlKey::CtlAnno)
                                .arg(RegisterYears::FirstYear)
                                .arg(RegisterYears::LastYear));
    year = *y;
    return CtlExit::Success;
}

// More files than this and each one's turn is said as it comes.
constexpr int QuietFiles = 3;

CtlExit importFiles(CtlRun &run)
{
    LegacyImport::Options options;
    if (const CtlExit bad = readImportYear(run, options.year); bad != CtlExit::Success)
        return bad;
    options.device = run.session.deviceName();
    options.texts = run.session.texts();
    // Every language's titles, and those of the language in use (--lang may
    // name a file from elsewhere).
    options.titles = ExportFile::knownTitles(run.session.paths().languagesDir());
    // The titles in use are added only when the known ones lack them, so the list does not hold
    // them twice.
    const QStringList current = CallExport::titles(run.session.stringhe());
    if (!options.titles.contains(current))
        options.titles.append(current);
    options.say = [](const QString &line) { CtlConsole::error(line); };

    QStringList missing;
    const QStringList paths = run.arguments.mid(1);
    const QStringList files = LegacyImport::filesOf(paths, &missing);
    // A path that was not found is reported but does not stop the others; it still keeps the exit
    // code from being Success at the end.
    for (const QString &m : missing)
        CtlConsole::error(
            CtlConsole::text(CtlKey::CtlImpNonTrovato).arg(QDir::toNativeSeparators(m)));
    // If paths were missing, the loop above has said so already. The message here is for paths
    // that exist but gave no file, such as an empty folder.
    if (files.isEmpty()) {
        if (missing.isEmpty())
            CtlConsole::error(CtlConsole::text(CtlKey::CtlImpNienteDaFare)
                                  .arg(QDir::toNativeSeparators(paths.join(QStringLiteral(", ")))));
        return CtlExit::FileError;
    }

    LegacyImport legacy(options);
    // The plan has to come first: the number of steps and the loop below both depend on it.
    legacy.plan(files);
    std::unique_ptr<CallArchive> archive;
    ArchiveError openError;
    // Opens the archive on the first call and hands back the same one afterwards. A failed open is
    // kept in openError, so later calls return null with the same reason instead of trying again.
    // It holds references to archive and openError, which therefore must outlive the loop.
    const auto archiveFor = [&](QString &why) -> CallArchive * {
        if (!archive && openError.kind == ArchiveError::Kind::None) {
            run.session.paths().makeDataDir(); // the default archive's folder, on a first run
            archive = std::make_unique<CallArchive>(run.session.archiveOptions());
            if (!archive->open(run.session.archiveLocation())) {
                openError = archive->lastError();
                // Dropping the object makes the null return below mean that there is no open
                // archive.
                archive.reset();
            }
        }
        why = openError.message;
        return archive.get();
    };
    // With 3 steps nothing is announced; with 4 each one is, from 1 of 4 to 4 of 4.
    const bool progress = legacy.steps() > QuietFiles;
    QList<qint64> alerted;
    while (!legacy.atEnd()) {
        if (progress)
            CtlConsole::error(CtlConsole::text(CtlKey::CtlImpAvanzamento)
                                  .arg(legacy.done() + 1)
                                  .arg(legacy.steps())
                                  .arg(legacy.nextName()));
        // One step may add several rows or none, so the count before it marks where the new ones
        // start: with 2 rows before and 4 after, the loop handles rows 2 and 3.
        const qsizetype before = legacy.rows().size();
        legacy.step(archiveFor);
        for (qsizetype i = before; i < legacy.rows().size(); ++i) {
            const LegacyImport::Row &row = legacy.rows().at(i);
            for (const QString &line : row.notes)
                CtlConsole::error(line);
            if (row.alertsRaised > 0)
                alerted.append(row.downloadId);
        }
        // An archive that cannot be opened takes nothing more.
        if (openError.kind != ArchiveError::Kind::None)
            legacy.stop();
    }
    // Closed before the alert commands run, so that an outside command does not meet an archive
    // this run still holds open.
    if (archive)
        archive->close();
    for (const qint64 batch : alerted)
        runAlertCommand(run, batch);
    // The table is printed even when the archive failed, so the user sees what became of the files
    // handled until then.
    CtlConsole::output(LegacyImport::table(legacy.rows(), run.session.texts()));
    // The order decides the code: with both a missing path and an archive that would not open, the
    // archive's failure is the one returned.
    if (openError.kind != ArchiveError::Kind::None)
        return archiveFailed(openError);
    if (legacy.anyArchiveFailure())
        return CtlExit::ArchiveFailed;
    // Success needs both: files taken whole and no path missing. Two good files and one mistyped
    // name give FileError, though the two files were imported.
    return legacy.allWhole() && missing.isEmpty() ? CtlExit::Success : CtlExit::FileError;
}

} // namespace

// Old downloads into the archive: dumps and exports, one by one or whole folders.
CtlAction archiveImportAction()
{
    CtlAction a;
    a.name = QStringLiteral("import");
    a.synopsis = QStringLiteral("PATH... [--year YEAR]");
    a.manyArguments = true;
    a.description = QStringLiteral(
        "Adds old downloads to the call archive under the device name (--device): raw\n"
        "dumps (17 bytes a frame) and tab-separated exports, named one by one or as\n"
        "folders (every file inside them), told apart by what they hold. Files are\n"
        "taken in the order they were written, each whole or not at all; a dump and\n"
        "the export beside it count once (the export is only checked against it).\n"
        "Records the archive holds already for the device are not added twice, so\n"
        "the downloads of a register that was never cleared give each call once.\n"
        "A file that is neither a dump nor an export is refused, a line of an export\n"
        "that is no call is said with its number. A table of the files ends the run;\n"
        "the exit code is 0 only when every file was taken whole (6 otherwise, 9 when\n"
        "the archive failed).");
    a.options = {
        { QStringLiteral("year"),
            QStringLiteral("The year of each file's first call, where the file does not continue\n"
                           "records archived before (a record whose month comes before the\n"
                           "previous record's starts the next year). Without it, the latest year\n"
                           "that puts no call after the day the file was written; a file written\n"
                           "on a day still to come needs it."),
            QStringLiteral("YEAR") },
    };
    a.check = [](CtlRun &run) {
        // At least one PATH must follow the first argument; manyArguments lets more come after it.
        if (run.arguments.size() < 2)
            return badArguments(CtlConsole::text(CtlKey::CtlArchFile).arg(run.arguments.at(0)));
        // Parsed only to refuse a bad year early; importFiles reads it again into its options.
        std::optional<int> year;
        if (const CtlExit bad = readImportYear(run, year); bad != CtlExit::Success)
            return bad;
        return run.session.checkArchiveSettings();
    };
    a.run = importFiles;
    return a;
}
