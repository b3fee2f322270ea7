/*
 * Downloads several devices in one run and reports on them together. The command line becomes a
 * CollectRequest, which is turned into the devices and options of a Collection; an event loop then
 * runs until the collection says it has finished. After that the results are gone through in turn:
 * first the alert commands, then the table, then the messages and the exit code. The request is
 * read twice, once when the command is checked and once when it runs, so reading it must change
 * nothing outside the request.
 */
#include "archive/archivekeys.h"
#include "archive/archivelimits.h"
#include "base/endsignals.h"
#include "ctl/archive/shared.h"
#include "ctl/cmd_download.h"
#include "ctl/collection.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "viewer/viewerkeys.h"

#include <QDir>
#include <QEventLoop>
#include <algorithm>

namespace {

using K = CtlKey;

// What the command line asks for, once checked. parallel stays 0 when --parallel is absent, which
// stands for every port; a 0 typed by the user is refused, so the two cannot be confused.
struct CollectRequest {
    DownloadOptions download;
    QList<DeviceEntry> devices;
    int parallel = 0;
    QString folder;
};

CtlExit readRequest(CtlRun &run, CollectRequest &r)
{
    CtlSession &s = run.session;
    const QCommandLineParser &p = run.parser;
    if (const CtlExit bad = readDownloadOptions(p, r.download); bad != CtlExit::Success)
        return bad;
    if (p.isSet(QStringLiteral("parallel"))) {
        const auto n = wholeNumber(p.value(QStringLiteral("parallel")).trimmed(), 3);
        if (!n || *n < 1)
            return badArguments(QStringLiteral("--parallel: a number of ports from 1"));
        r.parallel = *n;
    }
    // A missing list and an empty one are refused alike: there is no falling back on the single
    // device of the settings here, as the devices listing does.
    if (!s.deviceListFound() || s.deviceList().entries.isEmpty())
        return badArguments(
            CtlConsole::text(K::CtlNessunElenco).arg(QDir::toNativeSeparators(s.deviceListPath())));
    if (p.isSet(QStringLiteral("devices"))) {
        for (const QString &name :
            p.value(QStringLiteral("devices")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const DeviceEntry *e = s.deviceList().find(name.trimmed());
            if (!e)
                return badArguments(CtlConsole::text(K::CtlDispositivoIgnoto).arg(name.trimmed()));
            // Compares the name of the entry found, not the text typed, so a device named twice is
            // collected once. The devices keep the order in which they were typed.
            if (std::none_of(r.devices.cbegin(), r.devices.cend(),
                    [e](const DeviceEntry &d) { return d.name == e->name; }))
                r.devices << *e;
        }
    } else {
        r.devices = s.deviceList().entries;
    }
    // Every chosen device is checked before any download starts, so one name the archive cannot
    // take stops the whole run instead of failing halfway through it.
    for (const DeviceEntry &e : r.devices)
        if (const auto why = ArchiveLimits::checkDevice(e.archiveDevice(), s.texts()))
            return badArguments(QStringLiteral("%1: %2").arg(e.name, *why));
    r.folder = p.isSet(QStringLiteral("into"))
        ? p.value(QStringLiteral("into"))
        : QDir(s.settingsFolder()).filePath(QStringLiteral("Collected"));
    return CtlExit::Success;
}

// The order of the tests matters: the exit code is looked at only for a device that finished. A
// failure shows the code as a number together with its cause.
QString resultText(const Collection::Result &r, const ExtraTexts &t)
{
    if (!r.finished)
        return t.text(K::CtlEsitoNonFinito);
    if (r.exit == CtlExit::Success)
        return t.text(r.cleared ? K::CtlEsitoSvuotato : K::CtlEsitoOk);
    return t.text(K::CtlEsitoFallito).arg(int(r.exit)).arg(r.cause);
}

QString summary(const QList<Collection::Result> &results, const ExtraTexts &t)
{
    QList<QStringList> rows { { t.text(ArchiveKey::ColDispositivo), t.text(ArchiveKey::ColChiamate),
        t.text(K::ColNuoveInArchivio), t.text(ViewerKey::ColAvvisi), t.text(K::ColEsito) } };
    for (const Collection::Result &r : results)
        rows << QStringList { r.name, QString::number(r.records), QString::number(r.newCalls),
            QString::number(r.alerts), resultText(r, t) };
    // Widths are counted in characters over all rows, the heading included. The last column is
    // neither measured nor padded, so lines do not end in filling spaces; its width stays 0.
    QList<int> width(rows.first().size(), 0);
    for (const QStringList &row : rows)
        for (int i = 0; i + 1 < row.size(); ++i)
            width[i] = qMax(width[i], int(row.at(i).size()));
    QStringList lines;
    for (const QStringList &row : rows) {
        QString line;
        // Two spaces part the columns: where the longest cell has 9 characters, each cell is
        // filled up to 11.
        for (int i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row.at(i).leftJustified(width[i] + 2) : row.at(i);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

CtlExit collect(CtlRun &run)
{
    CollectRequest request;
    if (const CtlExit bad = readRequest(run, request); bad != CtlExit::Success)
        return bad;
    CtlSession &s = run.session;
    s.paths().makeDataDir();
    QList<Collection::Device> devices;
    // Each device's access code is looked up here, before the collection exists, and travels with
    // its entry.
    for (const DeviceEntry &e : request.devices)
        devices << Collection::Device { e, s.accessCodeOf(e) };
    Collection::Options options;
    options.parallel = request.parallel;
    options.thenClear = request.download.thenClear;
    options.year = request.download.year;
    options.repeatMs = request.download.repeatMs;
    options.recordTimeoutMs = request.download.recordTimeoutMs;
    options.exportFolder = request.folder;
    // The time allowed for the archive's turn also serves as the wait for a port.
    options.portWaitMs = s.archiveOptions().turnWaitMs;
    Collection collection(s, devices, options);
    // Devices on different ports report at the same time, so each line of a message carries the
    // device's name; otherwise a text of several lines could not be told from its neighbours.
    QObject::connect(
        &collection, &Collection::logLine, [](const QString &device, const QString &text) {
            for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                CtlConsole::error(QStringLiteral("[%1] %2").arg(device, line));
        });
    // A service stopped (SIGTERM) ends the downloads under way and still
    // tells what was done.
    EndSignals ending;
    bool interrupted = false;
    // Only asks the collection to stop. The loop below still ends through the finished signal, so
    // the results are read after the collection has wound up, and the flag is kept for the message
    // at the end.
    QObject::connect(&ending, &EndSignals::endRequested, &collection, [&] {
        interrupted = true;
        collection.stop();
    });
    QEventLoop loop;
    QObject::connect(&collection, &Collection::finished, &loop, &QEventLoop::quit);
    collection.start();
    loop.exec();

    // The commands run one after another, before the table is printed, and each may hold it up for
    // as long as runAlertCommand waits. The exit code of a device plays no part: a finished one
    // that raised alerts and then failed still gets its command.
    for (const Collection::Result &r : collection.results())
        if (r.finished && r.alerts > 0)
            runAlertCommand(run, r.downloadId);
    CtlConsole::output(summary(collection.results(), s.texts()));
    QStringList unfinished;
    int worst = 0;
    for (const Collection::Result &r : collection.results()) {
        if (!r.finished)
            unfinished << r.name;
        // A device that did not finish counts as a plain failure, whatever its exit field holds.
        // The highest number wins: results of 0, 3 and 0 give 3.
        worst = qMax(worst, int(r.finished ? r.exit : CtlExit::Failure));
    }
    if (interrupted)
        CtlConsole::error(s.texts().text(K::CtlRaccoltaFermata));
    if (!unfinished.isEmpty())
        CtlConsole::error(
            s.texts().text(K::CtlRaccoltaNonFinita).arg(unfinished.join(QStringLiteral(", "))));
    return CtlExit(worst);
}

} // namespace

CtlCommand collectCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("collect");
    c.description = QStringLiteral(
        "Downloads the register of every device of the device list (or of --devices) and adds\n"
        "each to the call archive as download does: the devices of one port in turn, those\n"
        "of different ports side by side. A device that stays silent, refuses or cannot be\n"
        "reached is named and the others go on. Each device's export and dump go to\n"
        "--into (NAME.txt, NAME.bin). Ends with a table (device, calls received, calls new in\n"
        "the archive, alerts raised, result) on standard output; the exit code is the\n"
        "highest of the devices'. Each device's access code is --code when given, else its\n"
        "systemd credential vocard-code-NAME, else the one the system keeps for it (devices\n"
        "code), else the default code. Two collections never use one port at once: the later\n"
        "waits (--archive-wait). Stopped by SIGTERM, it keeps what the finished devices\n"
        "gave and names those that did not finish.");
    c.options = downloadOptions();
    // The option list is shared with the download command, so only this copy gets the wording that
    // fits several devices. The option is found by its first name, which must stay as it is for
    // this to take effect.
    for (QCommandLineOption &o : c.options)
        if (o.names().first() == QLatin1String("then-clear"))
            o.setDescription(QStringLiteral("Clears each register whose calls are all in the "
                                            "archive; after any failure nothing is cleared."));
    c.options << QCommandLineOption(QStringLiteral("devices"),
        QStringLiteral("The devices to collect, by name, separated by commas (default: all)."),
        QStringLiteral("A,B"))
              << QCommandLineOption(QStringLiteral("parallel"),
                     QStringLiteral("How many ports are used at once (default: every port)."),
                     QStringLiteral("N"))
              << QCommandLineOption(QStringLiteral("into"),
                     QStringLiteral("The folder of the exports (default: Collected beside the "
                                    "settings)."),
                     QStringLiteral("DIR"));
    // The request read here is thrown away; what counts is that bad options, unknown devices and
    // bad archive settings are reported before the run begins.
    c.check = [](CtlRun &run) {
        CollectRequest request;
        if (const CtlExit bad = readRequest(run, request); bad != CtlExit::Success)
            return bad;
        return run.session.checkArchiveSettings();
    };
    c.run = [](CtlRun &run) { return collect(run); };
    return c;
}
