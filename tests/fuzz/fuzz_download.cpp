// The register download against a device that answers each reply it hears with
// one frame, on a line that splits, corrupts and cuts what it carries and loses
// replies; the harness steps the download's timers itself. Whatever happens:
// the records stored are the device's frames in order, each once, the dump holds
// exactly their 17 bytes, and every start ends with exactly one finished().
// Input: the number of records, a seed for their bytes, then one action per pair
// of bytes (action, argument).

#include "device/devicelink.h"
#include "device/deviceprofile.h"
#include "fuzz/fuzzsupport.h"
#include "lang/stringhe.h"
#include "record/recorddecoder.h"
#include "record/recordframe.h"
#include "register/exportwriter.h"
#include "register/registerdownload.h"
#include "support/fakeserialport.h"

#include <QFile>

namespace {

using Timer = RegisterDownload::TimerForTest;

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The device: the answer to the command block, then the frame at its cursor for
// each reply it hears (170 moves the cursor on, 165 sends the same frame again).
struct Device {
    QList<QByteArray> frames;
    int numVoci = 9;
    int cursor = 0;
    bool started = false;
    bool loseNextReply = false;
    // One changed byte per burst: the check byte catches one, not every two.
    bool corrupted = false;
    QByteArray inFlight; // sent, not yet arrived

    void heard(const QByteArray &bytes)
    {
        if (bytes.size() > 1) {
            inFlight += RecordFrame::encodeAnswer(frames.size(), numVoci);
            return;
        }
        if (loseNextReply) {
            loseNextReply = false;
            return;
        }
        const quint8 code = quint8(bytes.at(0));
        if (code == RegisterDownload::Accept) {
            if (started)
                ++cursor;
            started = true;
        } else if (code != RegisterDownload::Repeat || !started) {
            return;
        }
        if (cursor < frames.size())
            inFlight += frames.at(cursor);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    fuzz::ByteStream in(data, size);
    FakeSerialPort::resetWorld();

    Device device;
    const int records = 1 + in.next() % 12;
    const uint8_t seed = in.next();
    for (int i = 0; i < records; ++i) {
        QByteArray r(RecordFrame::RecordSize, '\0');
        for (int k = 0; k < RecordFrame::RecordSize; ++k)
            r[k] = char(uint8_t(seed * 31 + i * 7 + k * 13 + ((seed >> k % 8) & 1)));
        r[15] = char(i); // no two records alike
        device.frames.append(RecordFrame::frameFor(r));
    }

    FakeSerialPort comm1;
    FakeSerialPort comm2;
    comm2.setCommPort(2);
    comm1.onWrite = [&](FakeSerialPort &, const QByteArray &bytes) { device.heard(bytes); };
    DeviceLink link(comm1, comm2, DeviceProfile::builtIn().preamble);
    static const Stringhe stringhe;
    qint16 anno = 2007;
    RecordDecoder decoder(anno);
    RegisterDownload download(link, decoder, stringhe);
    // Only the harness lets time pass.
    const int never = 100000000;
    download.setReplyRepeat(never);
    download.setStaleAfter(never);
    download.setAnswerTimeout(never);
    download.setRecordDeadline(never);

    int finishedCount = 0;
    OperationOutcome outcome = OperationOutcome::Busy;
    QObject::connect(
        &download, &DeviceOperation::finished, [&](OperationOutcome o, const QString &) {
            ++finishedCount;
            outcome = o;
        });

    const QString exportPath = fuzz::scratchPath("download.txt");
    const QString dumpPath = CallExport::dumpPathFor(exportPath);
    for (const QString &p : { exportPath, dumpPath, CallExport::partialPathFor(exportPath),
             CallExport::partialPathFor(dumpPath) })
        QFile::remove(p);

    download.start({ exportPath, QStringLiteral("1234"), device.numVoci });
    QCoreApplication::processEvents();

    const auto deliver = [&](int count) {
        const QByteArray chunk = device.inFlight.left(count);
        device.inFlight.remove(0, chunk.size());
        if (device.inFlight.isEmpty())
            device.corrupted = false;
        comm1.feed(chunk);
    };
    while (!in.atEnd() && finishedCount == 0) {
        const uint8_t action = in.next();
        const uint8_t arg = in.next();
        switch (action % 8) {
        case 0:
        case 1:
        case 2:
            deliver(1 + arg % RecordFrame::FrameSize);
            break;
        case 3: // a byte changed on the line
            if (!device.inFlight.isEmpty() && !device.corrupted) {
                device.inFlight[arg % device.inFlight.size()] ^= char(arg | 1);
                device.corrupted = true;
            }
            break;
        case 4: // the line drops what is still coming
            device.inFlight.clear();
            device.corrupted = false;
            break;
        case 5:
            device.loseNextReply = true;
            break;
        case 6:
        case 7: {
            const Timer which = Timer(arg % 5);
            // Timers that wait for a quiet line run out only when it is quiet.
            const bool quietOnly
                = which == Timer::Repeat || which == Timer::Stale || which == Timer::Settle;
            if (!quietOnly || device.inFlight.isEmpty())
                download.fireTimerForTest(which);
            break;
        }
        }
        QCoreApplication::processEvents();
    }
    // Time runs on until the download gives up.
    if (finishedCount == 0) {
        deliver(int(device.inFlight.size()));
        QCoreApplication::processEvents();
        for (Timer t : { Timer::Deadline, Timer::Answer })
            if (finishedCount == 0)
                download.fireTimerForTest(t);
        QCoreApplication::processEvents();
    }
    FUZZ_CHECK(finishedCount == 1);
    FUZZ_CHECK(!download.isRunning());

    // Stored: the device's records from the first, in order, each once.
    const int stored = download.RecordRicevuti();
    FUZZ_CHECK(stored >= 0 && stored <= records);
    QByteArray expectedDump;
    QByteArray expectedRecords;
    for (int i = 0; i < stored; ++i) {
        expectedDump += device.frames.at(i);
        expectedRecords += device.frames.at(i).left(RecordFrame::RecordSize);
    }
    FUZZ_CHECK(download.acceptedRecords() == expectedRecords);
    if (outcome == OperationOutcome::Success) {
        FUZZ_CHECK(stored == download.RecordAttesi());
        FUZZ_CHECK(fileBytes(dumpPath) == expectedDump);
    } else if (stored > 0) {
        FUZZ_CHECK(fileBytes(CallExport::partialPathFor(dumpPath)) == expectedDump);
    }
    // After the command block, only one-byte replies go out.
    for (qsizetype i = 1; i < comm1.writeCalls.size(); ++i) {
        const QByteArray &w = comm1.writeCalls.at(i);
        FUZZ_CHECK(w.size() == 1);
        FUZZ_CHECK(
            quint8(w[0]) == RegisterDownload::Accept || quint8(w[0]) == RegisterDownload::Repeat);
    }
    return 0;
}
