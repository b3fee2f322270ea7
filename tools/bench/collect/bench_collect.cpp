// vocardctl collect over N simulated devices on N ports, each with R new
// calls, paced at 115200 baud, beside the time of each device collected
// alone. The devices of different ports are collected side by side, so the
// whole should take little more than the slowest device alone.
//   bench_collect [devices (8)] [records (1000)]

#include "callrecords.h"
#include "pseudoterminal.h"
#include "vocardsimulator.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Device {
    std::unique_ptr<PseudoTerminal> pty;
    std::unique_ptr<VocardSimulator> sim;
};

// One run of vocardctl while this process's event loop drives the simulators:
// seconds, or a negative number when it failed.
double collect(const QString &appDir, const QStringList &extra)
{
    QProcess p;
    QSignalSpy finished(&p, &QProcess::finished);
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(VOCARD_CTL_PROGRAM),
        QStringList { QStringLiteral("collect"), QStringLiteral("--app-dir"), appDir,
            QStringLiteral("--year"), QStringLiteral("2023") }
            + extra);
    if (!finished.wait(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s\n%s\n", p.readAllStandardOutput().constData(),
            p.readAllStandardError().constData());
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int devices = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 8;
    const int records = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;
    QTemporaryDir dir;
    if (!dir.isValid() || devices < 1 || records < 1)
        return 2;
    std::vector<Device> sims(static_cast<size_t>(devices));
    QByteArray list;
    for (int i = 0; i < devices; ++i) {
        SimulatorConfig config;
        config.records
            = CallRecords::generate(records, config.users, QDate(2023, 1, 2), quint32(i + 1));
        config.paceBaud = 115200;
        Device &d = sims[size_t(i)];
        d.pty = std::make_unique<PseudoTerminal>();
        QString error;
        if (!d.pty->create()
            || !SimHost::linkPort(
                dir.filePath(QStringLiteral("ports/COM%1").arg(i + 1)), d.pty->slavePath(), &error))
            return 1;
        d.sim = std::make_unique<VocardSimulator>(d.pty.get(), config);
        list += QStringLiteral("[D%1]\nport=COM%1\n").arg(i + 1).toUtf8();
    }
    QFile file(dir.filePath(QStringLiteral("Devices.ini")));
    if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size())
        return 1;
    file.close();

    // Each device alone, into an archive of its own, so every call is new.
    double slowest = 0;
    for (int i = 0; i < devices; ++i) {
        const double s = collect(dir.path(),
            { QStringLiteral("--devices"), QStringLiteral("D%1").arg(i + 1),
                QStringLiteral("--archive"),
                dir.filePath(QStringLiteral("alone-%1.sqlite").arg(i + 1)) });
        if (s < 0)
            return 1;
        slowest = qMax(slowest, s);
    }
    std::printf("one device of %d calls at 115200 baud, the slowest of %d alone: %.2f s\n", records,
        devices, slowest);
    const double all = collect(
        dir.path(), { QStringLiteral("--archive"), dir.filePath(QStringLiteral("all.sqlite")) });
    if (all < 0)
        return 1;
    std::printf("%d devices side by side on %d ports, %d calls each: %.2f s\n", devices, devices,
        records, all);
    std::printf(
        "%d devices side by side / the slowest single device: %.2f\n", devices, all / slowest);
    return 0;
}
