// How fast the simulator serves a register download and takes a rights upload
// over a pseudo-terminal, unpaced and paced, against the line-rate bound
// (every frame and its reply one after the other, 10 bits a byte).
//   bench_vocardsim [records] [baud]

#include "callrecords.h"
#include "simline.h"

#include "base/numericvalue.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Times complete downloads and uploads over a SimLine and prints one line for each run. download()
// and upload() each build their own line, play the PC's part frame by frame and check the answers;
// leaving early keeps ok false, so report() prints FAILED and does not divide by zero seconds.
// main() runs both with pacing off and then at the given rate.
struct Figures {
    double seconds = 0;
    bool ok = false;
};

Figures download(int records, int baud)
{
    SimulatorConfig c;
    c.users = 8;
    c.records = CallRecords::generate(records, c.users, QDate(2023, 11, 1));
    c.paceBaud = baud;
    SimLine line(c);
    Figures f;
    if (!line.isOpen())
        return f;
    // Started once the line is open, so generating the records and making the pseudo-terminal stay
    // out of the time.
    QElapsedTimer t;
    t.start();
    line.send(line.block(VocardSimulator::Download));
    if (line.take(4).size() != 4)
        return f;
    for (int i = 0; i < records; ++i) {
        line.send(VocardSimulator::Accept);
        if (line.take(17) != VocardSimulator::withCheckByte(c.records.at(i)))
            return f;
    }
    line.send(VocardSimulator::Accept);
    f.ok = QTest::qWaitFor(
        [&] { return line.sim->completed(VocardSimulator::Download) == 1; }, 5000);
    f.seconds = t.nsecsElapsed() / 1e9;
    return f;
}

Figures upload(int users, int baud)
{
    SimulatorConfig c;
    c.users = users;
    c.paceBaud = baud;
    SimLine line(c);
    Figures f;
    if (!line.isOpen())
        return f;
    const QByteArray frame = VocardSimulator::withCheckByte(QByteArray(16, '\x5A'));
    QElapsedTimer t;
    t.start();
    line.send(line.block(VocardSimulator::Upload));
    if (line.takeByte() != VocardSimulator::Accept)
        return f;
    // There is one image more than there are users, each 512 bytes or 32 frames of 16: 32 users
    // make 33 * 32 = 1056 frames, the count main() gives to report().
    for (int i = 0; i < (users + 1) * 32; ++i) {
        line.send(frame);
        if (line.takeByte() != VocardSimulator::Accept)
            return f;
    }
    f.seconds = t.nsecsElapsed() / 1e9;
    f.ok = line.sim->completed(VocardSimulator::Upload) == 1;
    return f;
}

void report(const char *what, int units, int bytesPerUnit, int baud, const Figures &f)
{
    if (!f.ok) {
        std::printf("%-30s FAILED\n", what);
        return;
    }
    std::printf(
        "%-30s %6d frames in %7.3f s: %8.0f frames/s", what, units, f.seconds, units / f.seconds);
    if (baud > 0) {
        // A unit of 18 bytes is a 17-byte frame and its one-byte reply: 2000 records at 115200
        // baud need at least 2000 * 18 * 10 / 115200 = 3.125 s. The command block and the first
        // answer are timed but not in the bound.
        const double bound = double(units) * bytesPerUnit * 10 / baud;
        std::printf("  (line-rate bound %.3f s: %.0f%% of it)", bound, 100 * bound / f.seconds);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int records = args.size() > 1 ? NumericValue::to<int>(args.at(1)).value_or(2000) : 2000;
    const int baud = args.size() > 2 ? NumericValue::to<int>(args.at(2)).value_or(115200) : 115200;

    report("download, unpaced", records, 18, 0, download(records, 0));
    report(qPrintable(QStringLiteral("download, paced %1").arg(baud)), records, 18, baud,
        download(records, baud));
    report("upload 32 users, unpaced", 33 * 32, 18, 0, upload(32, 0));
    report(qPrintable(QStringLiteral("upload 32 users, paced %1").arg(baud)), 33 * 32, 18, baud,
        upload(32, baud));
    return 0;
}
