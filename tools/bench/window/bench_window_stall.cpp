// The window's download into an archive another program holds for a while:
// how long the window's event loop stalls meanwhile, and when the calls are
// archived.
//   bench_window_stall [RECORDS [HOLD_MS [SERVER]]]   (default 1000 and 5000)
// SERVER is "postgresql://..." or "service=NAME" naming an empty database;
// without it, a SQLite file.
#include "callrecords.h"
#include "pseudoterminal.h"
#include "vocardsimulator.h"

#include "app/widgets/form1.h"
#include "archive/archivedialect.h"
#include "archive/callarchive.h"
#include "base/dialogs.h"
#include "register/registerdownload.h"
#include "register/widgets/registerpanel.h"
#include "settings/archivesettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Answers the export's file dialog; says nothing else.
class BenchDialogs : public Dialogs {
public:
    QString exportPath;
    void message(const QString &, const QString &, Icon) override { }
    bool askYesNo(const QString &, const QString &, Icon) override { return false; }
    QString inputBox(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> openFile(const FileRequest &) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileRequest &) override { return exportPath; }
    void beep() override { }
};

struct Result {
    bool ok = false;
    double longestStallMs = 0;
    double archivedAfterMs = 0; // from the end of the download
    qint64 calls = 0;
};

// One download in the window, the archive held for holdMs from the download's
// end (0: not held).
Result run(const QList<QByteArray> &records, int holdMs, const QString &server)
{
    Result out;
    QTemporaryDir appDir;
    PseudoTerminal pty;
    if (!appDir.isValid() || !pty.create())
        return out;
    const QString link = appDir.filePath(QStringLiteral("ports/COM1"));
    QString error;
    if (!SimHost::linkPort(link, pty.slavePath(), &error))
        return out;
    SimulatorConfig config;
    config.records = records;
    VocardSimulator sim(&pty, config);

    ArchiveSettings settings;
    // A device of its own each run: on a server the archive outlives the run.
    settings.device = QStringLiteral("Bench %1").arg(holdMs);
    settings.location = server;
    settings.write(appDir.path());
    const QString location = settings.archiveLocation(appDir.path());

    // Another program's write, held: the archive made first.
    CallArchive holder;
    if (!holder.open(location)) {
        std::fprintf(stderr, "%s\n", qPrintable(holder.lastError().message));
        SimHost::unlinkPort(link, pty.slavePath());
        return out;
    }
    const qint64 before = holder.callCount();
    const bool onServer
        = ArchiveDialect::forLocation(location).engine == ArchiveDialect::Engine::Postgres;
    QSqlQuery lock(holder.database());

    BenchDialogs dialogs;
    dialogs.exportPath = appDir.filePath(QStringLiteral("calls.txt"));
    Form1::Environment env;
    env.paths = AppPaths { appDir.path() };
    env.dialogs = &dialogs;
    env.today = [] { return QDate(2024, 6, 30); };
    {
        Form1 form(env);
        bool archived = false;
        QElapsedTimer sinceEnd;
        QObject::connect(&form, &Form1::downloadArchived, [&] {
            out.archivedAfterMs = double(sinceEnd.nsecsElapsed()) / 1e6;
            archived = true;
        });
        // The lock is taken before the download and let go, holdMs after its
        // end, by the window's own event loop.
        if (holdMs > 0) {
            lock.exec(onServer ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
            if (onServer)
                lock.exec(QStringLiteral("LOCK TABLE records IN EXCLUSIVE MODE"));
        }
        QObject::connect(&form.registerPanel().download(), &DeviceOperation::finished, [&] {
            sinceEnd.start();
            if (holdMs > 0)
                QTimer::singleShot(
                    holdMs, Qt::PreciseTimer, [&] { lock.exec(QStringLiteral("COMMIT")); });
        });
        // The event loop's pulse, every 5 ms: the longest gap between two beats
        // is the longest the window could not answer.
        QElapsedTimer beat;
        double longest = 0;
        QTimer pulse;
        pulse.setInterval(5);
        QObject::connect(&pulse, &QTimer::timeout, [&] {
            longest = std::max(longest, double(beat.nsecsElapsed()) / 1e6);
            beat.restart();
        });
        form.controls().Acquisisci->click();
        beat.start();
        pulse.start();
        QElapsedTimer limit;
        limit.start();
        while (!archived && limit.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        pulse.stop();
        out.longestStallMs = longest;
        out.ok = archived;
    }
    out.calls = holder.callCount() - before;
    SimHost::unlinkPort(link, pty.slavePath());
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 1000;
    const int holdMs = args.size() > 2 ? args[2].toInt() : 5000;
    const QString server = args.size() > 3 ? args[3] : QString();
    const QList<QByteArray> records = CallRecords::generate(count, 16, QDate(2024, 1, 2), 11);
    for (const int hold : { 0, holdMs }) {
        const Result r = run(records, hold, server);
        if (!r.ok) {
            std::fprintf(stderr, "the download was not archived\n");
            return 1;
        }
        // The stall is the line's first time (figures.py reads that one).
        std::printf("window download, archive held %d seconds: longest stall of the event loop "
                    "%.1f ms (%lld of %d records archived %.0f ms after the download)\n",
            hold / 1000, r.longestStallMs, r.calls, count, r.archivedAfterMs);
    }
    return 0;
}
