// Figures for the device operations, against the simulator on a pseudo-terminal:
//  1. the processor time the process uses while the clock setting, the register
//     reset and the upload wait on a silent device (long timeouts, so the wait lasts);
//  2. the time of a rights upload of 33 entries (32 users) with the device paced at
//     115200 bit/s, against the line-rate bound of its 1056 frames.

#include "device/clocksetting.h"
#include "device/devicelink.h"
#include "device/qtserialportobject.h"
#include "device/registerreset.h"
#include "device/rightsupload.h"
#include "lang/stringhe.h"
#include "pseudoterminal.h"
#include "rights/rightstables.h"
#include "vocardsimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>
#include <functional>
#include <optional>
#include <sys/resource.h>

namespace {

// Starts the operation and runs the event loop until it has ended.
OperationOutcome runOperation(DeviceOperation &op, const std::function<void()> &start)
{
    QEventLoop loop;
    std::optional<OperationOutcome> outcome;
    const auto c = QObject::connect(
        &op, &DeviceOperation::finished, &loop, [&](OperationOutcome o, const QString &) {
            outcome = o;
            loop.quit();
        });
    start();
    // The operation may end inside start(). The quit() has then already gone by without effect,
    // and entering the loop would wait for a signal that never comes again.
    if (!outcome)
        loop.exec();
    // The handler captures locals of this call, while the operation can outlive it: upload()
    // passes the same one in for each run.
    QObject::disconnect(c);
    return *outcome;
}

// User plus system time of the whole process, in seconds: 1 s and 250000 µs give 1.25. The
// simulator runs in this process, so its work is included.
double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The simulator, the window's port objects on its terminal, and the link over them.
struct Line {
    explicit Line(const SimulatorConfig &config)
    {
        // Without a terminal both sim and link stay null; callers test link before using either.
        if (!pty.create())
            return;
        sim = std::make_unique<VocardSimulator>(&pty, config);
        // Both ports lead to the same terminal, so the simulator is reached through whichever of
        // them the link uses.
        for (QtSerialPortObject *p : { &comm1, &comm2 }) {
            p->setPortPath(pty.slavePath());
            p->setSettings(QStringLiteral("115200,N,8,1"));
        }
        link = std::make_unique<DeviceLink>(comm1, comm2, config.profile.preamble);
    }
    // Ends the simulator first, while link, ports and terminal still exist. Left to the member
    // order, it would go only after the link and the ports.
    ~Line() { sim.reset(); }

    PseudoTerminal pty;
    std::unique_ptr<VocardSimulator> sim;
    Stringhe texts;
    QtSerialPortObject comm1 { AppPaths {} };
    QtSerialPortObject comm2 { AppPaths {} };
    // Built on comm1 and comm2 and therefore declared after them, so that it is destroyed before
    // them.
    std::unique_ptr<DeviceLink> link;
};

void silentWait(const char *name, const std::function<OperationOutcome(Line &)> &operation)
{
    SimulatorConfig config;
    config.silent = true;
    Line line(config);
    if (!line.link) {
        std::printf("%s: no pseudo-terminal\n", name);
        return;
    }
    // Taken once the line is set up, so creating the terminal and the simulator does not count.
    // 0.05 s of processor time over a wait of 5 s prints as 1 %.
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const OperationOutcome outcome = operation(line);
    const double seconds = double(wall.elapsed()) / 1000.0;
    const double cpu = cpuSeconds() - cpu0;
    std::printf("%-28s waited %.2f s for a silent device, processor %.3f s = %.2f %%%s\n", name,
        seconds, cpu, 100.0 * cpu / seconds,
        outcome == OperationOutcome::Silent ? "" : " (did not end on the timeout!)");
}

void upload(int paceBaud, int runs)
{
    SimulatorConfig config;
    config.users = 32;
    config.paceBaud = paceBaud;
    Line line(config);
    if (!line.link) {
        std::printf("upload: no pseudo-terminal\n");
        return;
    }
    RightsTables tables;
    tables.ImpostaNumUtenti(32, line.texts);
    // Each cell gets a number of its own. The second argument alternates 2, 1 while the third goes
    // from 1 to 20: r = 1 fills (2, 1), r = 2 fills (1, 1) and r = 40 fills (1, 20).
    for (int v = 0; v < tables.NumVoci(); ++v)
        for (int r = 1; r <= 40; ++r)
            tables.setDirittiUtente(v, 1 + r % 2, (r + 1) / 2, QString::number(v * 1000 + r));
    RightsUpload up(*line.link, tables, line.texts);

    const int frames = tables.NumVoci() * 32;
    // Ten bits a character on the line: start, eight data, stop. For 33 entries, 1056 frames of 18
    // characters take 190080 bits, or 1.65 s. The rate is fixed here and does not follow paceBaud;
    // the ratio is printed only for the paced call, which passes 115200.
    const double bound = double(frames) * (17 + 1) * 10 / 115200.0;
    for (int i = 0; i < runs; ++i) {
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        const OperationOutcome outcome
            = runOperation(up, [&] { up.start(line.sim->config().accessCode); });
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const double cpu = cpuSeconds() - cpu0;
        QByteArray expected;
        for (int v = 0; v < tables.NumVoci(); ++v)
            expected += tables.TabUte(v);
        // The simulator's memory must equal the tables byte for byte, entry after entry in the
        // order of v. A run counts as good only if this holds and the operation reports success.
        const bool same = line.sim->images() == expected;
        if (paceBaud > 0)
            std::printf("upload 33 entries at %d: %.3f s for %d frames, bound %.3f s (x%.2f), "
                        "processor %.2f s%s\n",
                paceBaud, seconds, frames, bound, seconds / bound, cpu,
                outcome == OperationOutcome::Success && same ? "" : " (FAILED)");
        else
            std::printf("upload 33 entries unpaced: %.3f s for %d frames (%.0f frames/s), "
                        "processor %.2f s%s\n",
                seconds, frames, frames / seconds, cpu,
                outcome == OperationOutcome::Success && same ? "" : " (FAILED)");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("Device operations (Qt %s)\n", qVersion());

    // The operation lives inside the lambda, which is enough because runOperation returns only
    // once it has ended. The timeout of 5000 ms makes the wait long enough for a small processor
    // share to show.
    silentWait("clock setting, silent device", [](Line &l) {
        ClockSetting clock(*l.link, l.texts);
        clock.setAnswerTimeout(5000);
        return runOperation(clock, [&] { clock.start(l.sim->config().accessCode, false, 0); });
    });
    silentWait("register reset, silent device", [](Line &l) {
        RegisterReset reset(*l.link, l.texts);
        reset.setAnswerTimeout(5000);
        return runOperation(reset, [&] { reset.start(l.sim->config().accessCode); });
    });
    silentWait("upload, silent device", [](Line &l) {
        RightsTables tables;
        tables.ImpostaNumUtenti(8, l.texts);
        RightsUpload up(*l.link, tables, l.texts);
        up.setGiveUpAfter(5000); // one resend a second meanwhile, as in the window
        return runOperation(up, [&] { up.start(l.sim->config().accessCode); });
    });
    upload(115200, 3);
    // With no pacing the line rate drops out, and the frames per second show what the program and
    // the simulator manage by themselves.
    upload(0, 3);
    return 0;
}
