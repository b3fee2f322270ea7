/*
 * Builds the download command: the options are read into a DownloadOptions, the register is
 * fetched into the export file, and the decoded batch goes to DownloadFollowUp, which archives it
 * and says whether the register may be cleared. The check step reads the same options and looks at
 * the archive settings before the run step opens a link to the device, so a bad value costs no
 * download. Alerts and clearing are reached only by a completed download, in that order, and the
 * exit code reports the first thing that went wrong among them.
 */
#include "ctl/cmd_download.h"
#include "archive/archivekeys.h"
#include "archive/downloadfollowup.h"
#include "ctl/archive/shared.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/operationrunner.h"
#include "ctl/session.h"
#include "lang/extratexts.h"
#include "record/recorddecoder.h"
#include "record/registeryears.h"
#include "register/registerdownload.h"
#include "viewer/viewerkeys.h"

#include <QDate>
#include <QFileInfo>

// An option that is not given leaves its field as the caller passed it, so the defaults of
// DownloadOptions stand. On a refusal the fields read before the bad one are already changed, and
// both callers here drop the struct then.
CtlExit readDownloadOptions(const QCommandLineParser &p, DownloadOptions &o)
{
    if (p.isSet(QStringLiteral("year"))) {
        // The range is tested here because the run step narrows the year to a qint16 for the
        // decoder.
        const auto y = wholeNumber(p.value(QStringLiteral("year")).trimmed(), 4);
        if (!y || !RegisterYears::isStorable(*y))
            return badArguments(CtlConsole::text(CtlKey::CtlAnno)
                                    .arg(RegisterYears::FirstYear)
                                    .arg(RegisterYears::LastYear));
        o.year = *y;
    }
    // Both intervals go through one test by way of a pointer to their field. The smallest value
    // accepted is 1: "--repeat-interval 0" is refused and repeatMs keeps its default.
    for (auto [name, ms] : { std::pair { "repeat-interval", &o.repeatMs },
             std::pair { "record-timeout", &o.recordTimeoutMs } }) {
        if (!p.isSet(QLatin1String(name)))
            continue;
        const auto value = wholeNumber(p.value(QLatin1String(name)).trimmed());
        if (!value || *value < 1)
            return badArguments(CtlConsole::text(CtlKey::CtlTempo));
        *ms = *value;
    }
    o.thenClear = p.isSet(QStringLiteral("then-clear"));
    return CtlExit::Success;
}

QList<QCommandLineOption> downloadOptions()
{
    return {
        { QStringLiteral("year"),
            QStringLiteral("Year of the first record; a record whose month comes before the\n"
                           "previous record's starts the next year (default: the current year).\n"
                           "When that would date a call after today, the latest year that\n"
                           "dates none after today is taken instead, and said."),
            QStringLiteral("YEAR") },
        { QStringLiteral("repeat-interval"),
            QStringLiteral("How often the reply is sent again while a record is overdue (ms; %1).")
                .arg(DeviceTiming::ReplyRepeat),
            QStringLiteral("MS") },
        { QStringLiteral("then-clear"),
            QStringLiteral("Clears the device's register once the download is complete and\n"
                           "archived; after any failure nothing is cleared.") },
        { QStringLiteral("record-timeout"),
            QStringLiteral("How long the device may send no record before the download stops,\n"
                           "keeping what came (ms; %1).")
                .arg(DeviceTiming::RecordDeadline),
            QStringLiteral("MS") },
    };
}

// The register download of the window's Acquisisci button, through the same
// classes: the export file named on the command line, its dump beside it.
CtlCommand downloadCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("download");
    c.synopsis = QStringLiteral("EXPORT.txt");
    // Exactly one argument, which the run step takes with arguments.at(0) without a test of its
    // own.
    c.minArguments = c.maxArguments = 1;
    c.description = QStringLiteral(
        "Downloads the call register of the device into EXPORT.txt (tab-separated, one line\n"
        "per call, the column titles in the language of the settings or of --lang) and the\n"
        "raw records into the .bin file of the same name, exactly as the window does. Both\n"
        "files are replaced only when the download completes; what a failed one received\n"
        "is kept in EXPORT.partial.txt and EXPORT.partial.bin. A completed download is\n"
        "also added to the call archive (--archive, --device; exit code 9 when that\n"
        "fails, the files being written all the same). The records stay in the device\n"
        "(see reset).");
    c.options = downloadOptions();
    // The values read here are thrown away; the run step reads them again into its own struct.
    // What counts is that a wrong one is reported before anything else happens.
    c.check = [](CtlRun &run) {
        DownloadOptions o;
        if (const CtlExit bad = readDownloadOptions(run.parser, o); bad != CtlExit::Success)
            return bad;
        // Before the device is asked: its records could not be archived.
        return run.session.checkArchiveSettings();
    };
    c.run = [](CtlRun &run) {
        DownloadOptions o;
        if (const CtlExit bad = readDownloadOptions(run.parser, o); bad != CtlExit::Success)
            return bad;
        CtlSession &session = run.session;
        qint16 AnnoDati = qint16(o.year);
        RecordDecoder decoder(AnnoDati);
        RegisterDownload download(session.link(), decoder, session.stringhe());
        download.setAnswerTimeout(session.answerTimeoutMs());
        download.setReplyRepeat(o.repeatMs);
        download.setRecordDeadline(o.recordTimeoutMs);
        QObject::connect(&download, &RegisterDownload::startYearMoved, [](int year) {
            CtlConsole::error(CtlConsole::text(ArchiveKey::MessAnnoSpostato).arg(year));
        });
        // The path is made absolute at once, so a relative name means the folder the program is in
        // at this moment.
        RegisterDownload::Request request { QFileInfo(run.arguments.at(0)).absoluteFilePath(),
            session.accessCode(), session.numUtenti() + 1, QDate::currentDate(), {} };
        // The calls that continue what the archive holds of this device take
        // their years from it, in the export as in the archive. A server out
        // of reach dates them from --year (the pending batch keeps those).
        request.continuation = [&session](const QByteArray &records) {
            // This archive is opened for the one question and closed again on return; the
            // follow-up gets the location and the options and does its own work later.
            CallArchive archive(session.archiveOptions());
            if (!archive.open(session.archiveLocation()))
                return std::optional<SeriesEnd>();
            // Two levels of optional become one: a lookup that gave no answer and an answer
            // without a series end both reach the download as an empty value.
            return archive.seriesEndOf(session.deviceName(), records)
                .value_or(std::optional<SeriesEnd>());
        };
        const OperationOutcome outcome
            = runToEnd(download, session.feedback(), [&] { download.start(request); });
        // A server that cannot be reached leaves the records in the local
        // pending file, sent first by the next download; the run still ends
        // with the archive's code, so a scheduled task shows it.
        const DownloadFollowUp f = DownloadFollowUp::run(outcome == OperationOutcome::Success,
            session.deviceName(), download.decodedBatch(), session.archiveLocation(),
            session.settingsFolder(), session.archiveOptions(), o.thenClear);
        // Past this return f.archived is used without a test, so the check on completed has to
        // stay ahead of the summary, the alerts and the clearing. With --then-clear the message
        // gets a second text about the register.
        if (!f.completed) {
            CtlConsole::error(
                CtlConsole::text(CtlKey::CtlAcqNonCompletata)
                    .arg(o.thenClear ? CtlConsole::text(CtlKey::CtlRegistroNonSvuotatoAnche)
                                     : QString()));
            return exitFor(outcome);
        }
        CtlConsole::error(f.archived->summary(session.texts()));
        // A batch that raised no alert runs no command, and neither does one that did not reach
        // the archive, as its download number would lead nowhere.
        if (f.inArchive() && f.archived->archived.alertsRaised > 0)
            runAlertCommand(run, f.archived->archived.downloadId);
        switch (f.clear) {
        case DownloadFollowUp::Clear::Go:
            // A failed clearing decides the exit code first. If clearing succeeds but alertsError
            // holds a text, the run still ends with ArchiveFailed; only with both in order does it
            // return Success.
            if (const CtlExit cleared = clearRegister(session);
                cleared != CtlExit::Success || f.archived->archived.alertsError.isEmpty())
                return cleared;
            return CtlExit::ArchiveFailed;
        // The user asked for clearing but the calls are not in the archive, so the register stays
        // as it is and the run says so. The exit code then comes from the return below the switch.
        case DownloadFollowUp::Clear::NotArchived:
            CtlConsole::error(CtlConsole::text(CtlKey::CtlRegistroNonSvuotato));
            break;
        case DownloadFollowUp::Clear::NotAsked:
        case DownloadFollowUp::Clear::NotCompleted:
            break;
        }
        // Being in the archive is not enough for Success: a batch stored with a text in
        // alertsError also ends with ArchiveFailed.
        return f.inArchive() && f.archived->archived.alertsError.isEmpty() ? CtlExit::Success
                                                                           : CtlExit::ArchiveFailed;
    };
    return c;
}
