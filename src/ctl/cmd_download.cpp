#include "ctl/commands.h"
#include "ctl/session.h"
#include "device/devicelink.h"
#include "register/recorddecoder.h"
#include "register/registerdownload.h"

#include <QDate>
#include <QFileInfo>

// The register download of the window's Acquisisci button, through the same
// classes: the export file named on the command line, its dump beside it.
CtlCommand downloadCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("download");
    c.synopsis = QStringLiteral("EXPORT.txt");
    c.minArguments = c.maxArguments = 1;
    c.description = QStringLiteral(
        "Downloads the call register of the device into EXPORT.txt (tab-separated, one line\n"
        "per call, the column titles in the language of the settings or of --lang) and the\n"
        "raw records into the .bin file of the same name, exactly as the window does. Both\n"
        "files are replaced. The records stay in the device (see reset).");
    c.options = {
        { QStringLiteral("year"),
            QStringLiteral("Year of the first record; a record whose month comes before the\n"
                           "previous record's starts the next year (default: the current year)."),
            QStringLiteral("YEAR") },
        { QStringLiteral("repeat-interval"),
            QStringLiteral(
                "How often the reply is sent again while a record is overdue (ms; 1000)."),
            QStringLiteral("MS") },
        { QStringLiteral("record-timeout"),
            QStringLiteral("How long the device may send no record before the download stops,\n"
                           "keeping what came (ms; 10000)."),
            QStringLiteral("MS") },
    };
    c.run = [](CtlRun &run) {
        const QCommandLineParser &p = run.parser;
        int year = QDate::currentDate().year();
        if (p.isSet(QStringLiteral("year"))) {
            const auto y = wholeNumber(p.value(QStringLiteral("year")).trimmed(), 4);
            if (!y || *y < 1)
                return badArguments(QStringLiteral("--year: a year from 1 to 9999"));
            year = *y;
        }
        int repeatMs = 1000;
        if (p.isSet(QStringLiteral("repeat-interval"))) {
            const auto ms = wholeNumber(p.value(QStringLiteral("repeat-interval")).trimmed());
            if (!ms || *ms < 1)
                return badArguments(
                    QStringLiteral("a time is a whole number of milliseconds above 0"));
            repeatMs = *ms;
        }
        int recordTimeoutMs = RegisterDownload::DefaultFrameTimeoutMs;
        if (p.isSet(QStringLiteral("record-timeout"))) {
            const auto ms = wholeNumber(p.value(QStringLiteral("record-timeout")).trimmed());
            if (!ms || *ms < 1)
                return badArguments(
                    QStringLiteral("a time is a whole number of milliseconds above 0"));
            recordTimeoutMs = *ms;
        }

        CtlSession &session = run.session;
        DeviceLink &link = session.link();
        link.Timer1().setInterval(repeatMs);
        qint16 AnnoDati = qint16(year);
        RecordDecoder decoder(AnnoDati);
        RegisterDownload download(link, decoder, session.stringhe(), session.feedback());
        download.setShowExport(false);
        download.setFrameTimeout(recordTimeoutMs);
        const QString path = QFileInfo(run.arguments.at(0)).absoluteFilePath();
        const OperationOutcome outcome
            = download.run({ path, session.accessCode(), session.numUtenti() + 1 });
        return exitFor(outcome);
    };
    return c;
}
