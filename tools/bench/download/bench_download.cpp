// How fast the register download runs against the simulator on a
// pseudo-terminal, and how long the window takes to show a large export.
//   bench_download [records]
//
// The download is vocardctl's (the window's classes without a window) in its
// own process, so the simulator here measures it from outside:
//  - paced at 115200 8N1: records per second against the line-rate bound,
//    17 bytes and a reply byte per record at 10 bits a byte (640 records/s);
//  - unpaced: the time from a frame's last byte leaving the simulator to the
//    reply byte reaching it (median, 99th percentile, largest).
// Then a 100,000-line export is read back and put into TextTab's kind of box.

#include "callrecords.h"
#include "pseudoterminal.h"
#include "vocardsimulator.h"

#include "base/textfile.h"
#include "lang/stringhe.h"
#include "record/recorddecoder.h"
#include "register/exportwriter.h"
#include "register/widgets/registerpanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Between the simulator and the terminal: notes when each frame went out and
// when the next byte from the PC came in.
class TimingLine : public QIODevice {
public:
    explicit TimingLine(QIODevice *inner)
        : m_inner(inner)
    {
        connect(inner, &QIODevice::readyRead, this, &TimingLine::onInnerReady);
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
        m_clock.start();
    }
    std::vector<qint64> delaysNs;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_buffer.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_buffer.size());
        memcpy(data, m_buffer.constData(), size_t(n));
        m_buffer.remove(0, n);
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 written = m_inner->write(data, size);
        if (size == VocardSimulator::FrameSize)
            m_frameSentNs = m_clock.nsecsElapsed();
        return written;
    }

private:
    void onInnerReady()
    {
        const QByteArray bytes = m_inner->readAll();
        if (bytes.isEmpty())
            return;
        if (m_frameSentNs >= 0) {
            delaysNs.push_back(m_clock.nsecsElapsed() - m_frameSentNs);
            m_frameSentNs = -1;
        }
        m_buffer += bytes;
        Q_EMIT readyRead();
    }

    QIODevice *m_inner;
    QByteArray m_buffer;
    QElapsedTimer m_clock;
    qint64 m_frameSentNs = -1;
};

struct Run {
    bool ok = false;
    double seconds = 0; // from the accepted block to the completed download
    std::vector<qint64> delaysNs;
    QByteArray exported; // the export and the dump as written
    QByteArray dump;
    int repliesLost = 0;
};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Faults of the line and the device for one run.
struct Faults {
    int loseEvery = 0;
    int loseReplyEvery = 0;
    int giveUpAfterMs = 0;
};

Run download(const QList<QByteArray> &records, int baud, const Faults &faults = {})
{
    Run run;
    QTemporaryDir appDir;
    PseudoTerminal pty;
    if (!appDir.isValid() || !pty.create())
        return run;
    const QString link = appDir.filePath(QStringLiteral("ports/COM1"));
    QString error;
    if (!SimHost::linkPort(link, pty.slavePath(), &error))
        return run;
    TimingLine line(&pty);
    SimulatorConfig config;
    config.records = records;
    config.paceBaud = baud;
    config.loseEvery = faults.loseEvery;
    config.loseReplyEvery = faults.loseReplyEvery;
    config.giveUpAfterMs = faults.giveUpAfterMs;
    VocardSimulator sim(&line, config);

    QElapsedTimer clock;
    qint64 startNs = 0;
    qint64 endNs = 0;
    QObject::connect(
        &sim, &VocardSimulator::commandAccepted, [&] { startNs = clock.nsecsElapsed(); });
    QObject::connect(
        &sim, &VocardSimulator::commandCompleted, [&] { endNs = clock.nsecsElapsed(); });
    clock.start();

    QProcess tool;
    QSignalSpy ended(&tool, &QProcess::finished);
    tool.start(QStringLiteral(VOCARD_CTL_PROGRAM),
        { QStringLiteral("download"), appDir.filePath(QStringLiteral("bench.txt")),
            QStringLiteral("--app-dir"), appDir.path(), QStringLiteral("--port"),
            QStringLiteral("COM1"), QStringLiteral("--year"), QStringLiteral("2023") });
    if (!ended.wait(600000) || tool.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", tool.readAllStandardError().constData());
        SimHost::unlinkPort(link, pty.slavePath());
        return run;
    }
    // The device completes when it hears the last 170; when that one is lost
    // (the only reply never repeated) the PC's own end stands for it.
    const bool completed = QTest::qWaitFor([&] { return endNs > 0 || sim.lastReplyLost(); }, 5000);
    if (endNs == 0)
        endNs = clock.nsecsElapsed();
    SimHost::unlinkPort(link, pty.slavePath());
    run.ok = completed && sim.downloadsGivenUp() == 0;
    run.seconds = (endNs - startNs) / 1e9;
    run.exported = fileBytes(appDir.filePath(QStringLiteral("bench.txt")));
    run.dump = fileBytes(appDir.filePath(QStringLiteral("bench.bin")));
    run.repliesLost = sim.repliesLost();
    run.delaysNs = line.delaysNs;
    return run;
}

double percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5));
    return v[i] / 1e6;
}

double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

void showExport(int lines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.txt"));
    {
        qint16 year = 2023;
        RecordDecoder decoder(year);
        const Stringhe s;
        const QList<QByteArray> records = CallRecords::generate(lines, 8, QDate(2023, 11, 1), 3);
        QStringList all;
        for (const QByteArray &r : records)
            all.append(*decoder.decode(VocardSimulator::withCheckByte(r)));
        TextFile::writeLinesAtomic(path, CallExport::headerLines(CallExport::titles(s)) + all);
    }

    QWidget window;
    window.resize(580, 420);
    QPlainTextEdit box(&window);
    box.setGeometry(16, 24, 513, 313);
    window.show();
    QCoreApplication::processEvents();

    QElapsedTimer t;
    t.start();
    const std::optional<QString> text
        = RegisterPanel::exportText(QStringLiteral("Log:\t%1\r\n").arg(lines), path);
    const double readMs = msSince(t);
    t.restart();
    RegisterPanel::showText(&box, text.value_or(QString()));
    const double setMs = msSince(t);
    t.restart();
    box.viewport()->repaint();
    const double paintMs = msSince(t);
    t.restart();
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
    box.viewport()->repaint();
    const double endMs = msSince(t);

    std::printf("TextTab, %d export lines (%lld characters, offscreen)\n", lines,
        static_cast<long long>(text ? text->size() : 0));
    std::printf("  read the export and build the text   %8.1f ms\n", readMs);
    std::printf("  setPlainText                         %8.1f ms\n", setMs);
    std::printf("  first paint                          %8.1f ms\n", paintMs);
    std::printf("  scroll to the last line and paint    %8.1f ms\n", endMs);
    std::printf("  total until shown                    %8.1f ms\n", readMs + setMs + paintMs);
    std::printf("  lines in the box                     %8d\n", box.blockCount());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const QList<QByteArray> records = CallRecords::generate(count, 8, QDate(2023, 11, 1), 1);
    const double bound = 115200.0 / (10.0 * (VocardSimulator::FrameSize + 1));

    std::printf(
        "Register download of %d records (vocardctl, simulator on a pseudo-terminal)\n", count);
    const Run paced = download(records, 115200);
    if (paced.ok)
        std::printf(
            "  paced at 115200 8N1   %8.2f s  %8.1f records/s  (line-rate bound %.1f, %.1f%%)\n",
            paced.seconds, count / paced.seconds, bound, 100.0 * count / paced.seconds / bound);
    else
        std::printf("  paced at 115200 8N1   FAILED\n");

    const Run free = download(records, 0);
    if (free.ok) {
        std::printf("  unpaced               %8.2f s  %8.1f records/s\n", free.seconds,
            count / free.seconds);
        std::printf("  frame's last byte to reply byte, %zu frames:\n", free.delaysNs.size());
        std::printf("    median %.3f ms   99th percentile %.3f ms   largest %.3f ms\n",
            percentile(free.delaysNs, 50), percentile(free.delaysNs, 99),
            percentile(free.delaysNs, 100));
    } else {
        std::printf("  unpaced               FAILED\n");
    }
    std::printf("\n");

    // A lossy line: each lost frame or reply should cost one repeat interval
    // (1 s) and the device's turnaround, however many came before.
    const int lossy = 300;
    const QList<QByteArray> few = records.mid(0, qMin<qsizetype>(lossy, records.size()));
    const Run clean = download(few, 0);
    bool allOk = paced.ok && free.ok && clean.ok;
    std::printf("Lossy line, %lld records unpaced (lossless %.2f s; ideal = lossless + 1 s per "
                "fault)\n",
        static_cast<long long>(few.size()), clean.seconds);
    const struct {
        const char *name;
        Faults faults;
    } cases[] = {
        { "every 20th frame lost               ", { 20, 0, 0 } },
        { "every 20th reply lost               ", { 0, 20, 0 } },
        { "every 20th frame lost, give-up 3 s  ", { 20, 0, 3000 } },
        { "every 20th reply lost, give-up 3 s  ", { 0, 20, 3000 } },
    };
    for (const auto &c : cases) {
        const Run r = download(few, 0, c.faults);
        const int faults
            = (c.faults.loseEvery > 0 ? int(few.size()) / c.faults.loseEvery : 0) + r.repliesLost;
        const double ideal = clean.seconds + faults;
        const bool exact = r.exported == clean.exported && r.dump == clean.dump;
        allOk = allOk && r.ok && exact;
        if (!r.ok) {
            std::printf("  %s FAILED\n", c.name);
            continue;
        }
        std::printf("  %s %7.2f s   ideal %6.2f s (%2d faults)   %.2fx   files %s\n", c.name,
            r.seconds, ideal, faults, r.seconds / ideal, exact ? "byte-exact" : "DIFFER");
    }
    std::printf("\n");
    showExport(100000);
    return allOk ? 0 : 1;
}
