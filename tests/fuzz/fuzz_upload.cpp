// The rights upload against random device replies and timer ticks: every frame
// written is the image frame at the position the replies so far lead to (the
// next one after each 170, the same one otherwise), and it ends with Success
// exactly when the last frame has been taken. Input: one action per pair of
// bytes (action, argument).

#include "device/devicelink.h"
#include "device/deviceprofile.h"
#include "device/rightsupload.h"
#include "fuzz/fuzzsupport.h"
#include "lang/stringhe.h"
#include "rights/rightstables.h"
#include "support/fakeserialport.h"

namespace {

using Timer = RightsUpload::TimerForTest;

QByteArray withCheck(QByteArray data)
{
    char x = 0;
    for (char c : data)
        x ^= c;
    data.append(x);
    return data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    fuzz::ByteStream in(data, size);
    FakeSerialPort::resetWorld();

    static const Stringhe texts;
    static RightsTables tables = [] {
        RightsTables t;
        t.ImpostaNumUtenti(8, texts);
        // Different numbers in every entry, so a frame sent from the wrong place shows.
        for (int v = 0; v < t.NumVoci(); ++v)
            for (int r = 1; r <= 3; ++r) {
                t.setDirittiUtente(v, 1, r, QString::number(1000 + 64 * v + r));
                t.setDirittiUtente(v, 2, r, QString::number(500000 + 97 * v + r));
            }
        return t;
    }();

    FakeSerialPort comm1;
    FakeSerialPort comm2;
    comm2.setCommPort(2);
    DeviceLink link(comm1, comm2, DeviceProfile::builtIn().preamble);
    RightsUpload upload(link, tables, texts);
    // Only the harness lets time pass.
    const int never = 100000000;
    upload.setAnswerTimeout(never);
    upload.setResendInterval(never);
    upload.setGiveUpAfter(never);

    int finishedCount = 0;
    OperationOutcome outcome = OperationOutcome::Busy;
    QObject::connect(&upload, &DeviceOperation::finished, [&](OperationOutcome o, const QString &) {
        ++finishedCount;
        outcome = o;
    });

    FUZZ_CHECK(upload.start(QStringLiteral("1234")));
    QCoreApplication::processEvents();
    FUZZ_CHECK(comm2.writeCalls.size() == 1); // the command block
    const qsizetype blockSize = comm2.written.size();

    QByteArray images;
    for (int v = 0; v < tables.NumVoci(); ++v)
        images += tables.TabUte(v);
    FUZZ_CHECK(upload.images() == images);
    const int frames = int(images.size()) / RightsUpload::FrameData;

    // The model: which frame the device should be getting.
    int at = 0; // frames taken so far
    bool frameOut = false;
    QByteArray expected;
    qsizetype checked = 0;
    const auto frameAt = [&](int n) {
        return withCheck(images.mid(n * RightsUpload::FrameData, RightsUpload::FrameData));
    };

    while (!in.atEnd() && finishedCount == 0) {
        const uint8_t action = in.next();
        const uint8_t arg = in.next();
        switch (action % 8) {
        case 0:
        case 1:
        case 2:
        case 3: // 170, or another byte; with trailing noise sometimes
        case 4: {
            const quint8 reply = action % 8 < 3 ? DeviceReply::Accept : arg;
            QByteArray bytes(1, char(reply));
            if (action & 0x80)
                bytes += char(arg);
            if (frameOut && reply == DeviceReply::Accept)
                ++at;
            frameOut = at < frames;
            if (frameOut)
                expected += frameAt(at);
            comm2.feed(bytes);
            break;
        }
        case 5:
            if (upload.fireTimerForTest(Timer::Resend)) {
                FUZZ_CHECK(frameOut);
                expected += frameAt(at);
            }
            break;
        case 6:
            upload.fireAnswerTimeoutForTest();
            break;
        case 7:
            if (arg % 4 == 0)
                upload.fireTimerForTest(Timer::GiveUp);
            break;
        }
        QCoreApplication::processEvents();
        FUZZ_CHECK(finishedCount <= 1);
        // What this step wrote (earlier steps are checked already).
        FUZZ_CHECK(comm2.written.size() == blockSize + expected.size());
        FUZZ_CHECK(QByteArrayView(comm2.written).sliced(blockSize + checked)
            == QByteArrayView(expected).sliced(checked));
        checked = expected.size();
        // Success, and only then, once the last frame is taken.
        FUZZ_CHECK((at == frames) == (finishedCount == 1 && outcome == OperationOutcome::Success));
    }
    if (finishedCount == 0)
        FUZZ_CHECK(upload.fireTimerForTest(Timer::GiveUp));
    FUZZ_CHECK(finishedCount == 1);
    FUZZ_CHECK(!upload.isRunning());
    return 0;
}
