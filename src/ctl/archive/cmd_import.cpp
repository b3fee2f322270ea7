#include "archive/callarchive.h"
#include "archive/dumpfile.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"
#include "record/registeryears.h"
#include "viewer/viewerkeys.h"

namespace {

CtlExit readImportYear(const CtlRun &run, int &year)
{
    const QCommandLineParser &p = run.parser;
    if (!p.isSet(QStringLiteral("year")))
        return badArguments(CtlConsole::text(CtlKey::CtlImportaAnno));
    const auto y = wholeNumber(p.value(QStringLiteral("year")).trimmed(), 4);
    if (!y || !RegisterYears::isStorable(*y))
        return badArguments(CtlConsole::text(CtlKey::CtlAnno)
                                .arg(RegisterYears::FirstYear)
                                .arg(RegisterYears::LastYear));
    year = *y;
    return CtlExit::Success;
}

CtlExit importDump(CtlRun &run)
{
    int year = 0;
    if (const CtlExit bad = readImportYear(run, year); bad != CtlExit::Success)
        return bad;

    const QString dumpPath = run.arguments.at(1);
    QString error;
    std::optional<DumpFile::Contents> dump = DumpFile::read(dumpPath, &error, run.session.texts());
    if (!dump) {
        CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(error));
        return CtlExit::FileError;
    }
    if (!dump->notADump.isEmpty()) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlNienteImportato).arg(dump->notADump));
        return CtlExit::FileError;
    }
    run.session.paths().makeDataDir(); // the default archive's folder, on a first run
    CallArchive archive(run.session.archiveOptions());
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());

    RegisterBatch &batch = dump->batch;
    batch.device = run.session.deviceName();
    // Dated as a download is: from the series it continues, or from a year
    // moved back where it would date calls after today.
    const std::optional<std::optional<SeriesEnd>> continued
        = archive.seriesEndOf(batch.device, batch.records);
    if (!continued)
        return archiveFailed(archive.lastError());
    batch.setDecoded(std::make_shared<const DecodedBatch>(
        DecodedBatch::decode(batch.records, { year, 0 }, QDate::currentDate(), *continued)));
    if (batch.year != year && !batch.decoded->continued())
        CtlConsole::error(CtlConsole::text(ViewerKey::MessAnnoSpostato).arg(batch.year));
    QString read = CtlConsole::text(CtlKey::CtlLettiFrame).arg(batch.sourceName).arg(dump->frames);
    if (batch.framesSkipped > 0)
        read += CtlConsole::text(CtlKey::CtlFrameSaltati).arg(batch.framesSkipped);
    if (batch.framesRefused > 0)
        read += CtlConsole::text(CtlKey::CtlFrameRifiutati).arg(batch.framesRefused);
    if (dump->trailingBytes > 0)
        read += CtlConsole::text(CtlKey::CtlByteFinali).arg(dump->trailingBytes);
    CtlConsole::error(
        read + CtlConsole::text(CtlKey::CtlImportaIn).arg(archive.displayName(), batch.device));

    const RegisterArchiveResult result = archive.addRegister(batch);
    CtlConsole::error(result.summary(run.session.texts()));
    if (result.complete)
        CtlConsole::error(CtlConsole::text(CtlKey::CtlArchiviatoGruppo).arg(result.downloadId));
    if (result.alertsRaised > 0) {
        archive.close();
        runAlertCommand(run, result.downloadId);
    }
    // Calls whose rules could not run are archived all the same; the code
    // says that their alerts are still due.
    return result.complete && result.alertsError.isEmpty() ? CtlExit::Success
                                                           : CtlExit::ArchiveFailed;
}

} // namespace

// Old dumps into the archive, as a download adds its records.
CtlAction archiveImportAction()
{
    CtlAction a;
    a.name = QStringLiteral("import");
    a.synopsis = QStringLiteral("DUMP.bin --year YEAR");
    a.description = QStringLiteral(
        "Adds the records of a raw dump (17 bytes a frame, as a download writes it)\n"
        "to the call archive under the device name (--device); frames with a wrong check\n"
        "byte are skipped and counted. Records the archive holds already for that device\n"
        "are recognised and not added twice. A file that cannot be a dump (most frames\n"
        "fail the check byte) is refused, with exit code 6.");
    a.options = {
        { QStringLiteral("year"),
            QStringLiteral("Needed: the year of the dump's first record, used when the dump\n"
                           "does not continue records archived before; a record whose month\n"
                           "comes before the previous record's starts the next year."),
            QStringLiteral("YEAR") },
    };
    a.check = [](CtlRun &run) {
        if (run.arguments.size() != 2)
            return badArguments(CtlConsole::text(CtlKey::CtlArchFile).arg(run.arguments.at(0)));
        int year = 0;
        if (const CtlExit bad = readImportYear(run, year); bad != CtlExit::Success)
            return bad;
        return run.session.checkArchiveSettings();
    };
    a.run = importDump;
    return a;
}
