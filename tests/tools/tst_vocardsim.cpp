// The simulated device over a real pseudo-terminal, seen from the application's
// side of the line.

#include "callrecords.h"
#include "simline.h"

#include "base/textfile.h"
#include "base/texthelpers.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Plays the PC against the simulator: a test fills a SimulatorConfig, opens a SimLine with it,
// sends command blocks and replies, and checks both the bytes that come back and the simulator's
// own counters. isOpen() has to be checked first, because SimLine makes the simulator only once
// its pseudo-terminal exists. Bytes must go through send() and take(), since quiet() proves
// silence by comparing their totals with the simulator's. The last two tests need no line and
// check how call records are generated and read from text.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QList<QByteArray> threeRecords()
{
    return {
        hex("03070200B0712A612345000000000000"), hex("0104011E0C3C3A1234560000000000FF"),
        hex("FF000000000000000000000000000000"), // an empty record travels like any other
    };
}

// Fixes the access code and leaves the other fields at their defaults. Tests change the copy they
// get before building the SimLine, which hands the configuration to the simulator in its
// constructor.
SimulatorConfig configWith(const QList<QByteArray> &records = {})
{
    SimulatorConfig c;
    c.accessCode = QStringLiteral("1234");
    c.records = records;
    return c;
}

} // namespace

// Qt Test runs the private slots in the order declared; a slot ending in _data fills the rows with
// which the slot of the same name is run. Every test builds its own line, so no device state
// passes from one to the next.
class TestVocardSim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void download();
    void downloadFaults_data();
    void downloadFaults();
    void lossyDownload();
    void slowDeviceKeepsReplies();
    void lostRepliesAndGivingUp();
    void emptyRegisterNeedsNoStartByte();
    void newBlockEndsWaitingDownload();
    void upload_data();
    void upload();
    void reset();
    void clock_data();
    void clock();
    void blockIgnored_data();
    void blockIgnored();
    void silentModes();
    void stalledCommandIsGivenUp();
    void pacedDownloadKeepsToLineRate();
    void generatedRecordsArePlausible();
    void recordLines();
};

// Walks through a whole download: the length, the start byte, one frame asked for again, then one
// frame for each Accept until the last one is acknowledged.
void TestVocardSim::download()
{
    SimLine line(configWith(threeRecords()));
    QVERIFY(line.isOpen());
    // The spy must exist before the first command is sent, or a completion could pass unseen.
    QSignalSpy completed(line.sim.get(), &VocardSimulator::commandCompleted);

    line.send(line.block(VocardSimulator::Download));
    // 9 images of 512 bytes and 3 records: 4608 + 48 = 4656 = 0x001230.
    QCOMPARE(line.take(4).left(3), hex("001230"));
    QVERIFY(line.quiet()); // nothing before the start byte

    line.send(VocardSimulator::Accept);
    const QByteArray first = line.take(17);
    QCOMPARE(first.left(16), threeRecords().at(0));
    // The 17th byte is the XOR of the 16 before it, so the XOR over a sound frame is 0.
    QCOMPARE(VocardSimulator::xorOf(first), quint8(0));

    // Repeat brings the same frame and does not move on, so the Accept that follows in the loop
    // must bring the second record.
    line.send(VocardSimulator::Repeat);
    QCOMPARE(line.take(17), first);

    for (int i = 1; i < 3; ++i) {
        line.send(VocardSimulator::Accept);
        const QByteArray frame = line.take(17);
        QCOMPARE(frame.left(16), threeRecords().at(i));
        QCOMPARE(VocardSimulator::xorOf(frame), quint8(0));
    }
    QVERIFY(completed.isEmpty()); // the last frame still waits for its reply
    line.send(VocardSimulator::Accept);
    QTRY_COMPARE(completed.size(), 1);
    QCOMPARE(completed.at(0).at(0).toInt(), int(VocardSimulator::Download));
    QVERIFY(line.quiet());
    QCOMPARE(line.sim->state(), VocardSimulator::State::Hunting);
}

void TestVocardSim::downloadFaults_data()
{
    QTest::addColumn<int>("partialEvery");
    QTest::addColumn<int>("refuseEvery");
    // Per record, what its sendings show before the sound one: p partial, c bad check byte.
    QTest::addColumn<QStringList>("faults");

    // The intervals count records, not sendings. With 2, records 2 and 4 are hit; if the second
    // sending of record 2 counted too, record 3 would be the fourth sending and come out bad.
    QTest::newRow("bad check byte every 2nd") << 0 << 2 << QStringList { "", "c", "", "c" };
    QTest::newRow("partial every 3rd") << 3 << 0 << QStringList { "", "", "p", "" };
    QTest::newRow("both on every record") << 1 << 1 << QStringList { "pc", "pc", "pc", "pc" };
}

// Each letter in a record's faults is one bad sending, answered with Repeat. For "pc", Accept
// brings the partial frame, the first Repeat the one with the bad check byte and the second Repeat
// the sound one.
void TestVocardSim::downloadFaults()
{
    QFETCH(int, partialEvery);
    QFETCH(int, refuseEvery);
    QFETCH(QStringList, faults);

    QList<QByteArray> records;
    // The records are filled with 0x11, 0x22, 0x33 and 0x44, so a skipped or doubled record cannot
    // pass for the expected one.
    for (int i = 0; i < 4; ++i)
        records.append(QByteArray(16, char(0x11 * (i + 1))));
    SimulatorConfig config = configWith(records);
    config.partialEvery = partialEvery;
    config.refuseEvery = refuseEvery;
    SimLine line(config);
    QVERIFY(line.isOpen());

    line.send(line.block(VocardSimulator::Download));
    // 9 images and 4 records: 4608 + 64 = 4672 = 0x001240.
    QCOMPARE(line.take(4).left(3), hex("001240"));
    for (int i = 0; i < 4; ++i) {
        line.send(VocardSimulator::Accept);
        const QByteArray good = VocardSimulator::withCheckByte(records.at(i));
        for (QChar fault : faults.at(i)) {
            if (fault == QLatin1Char('p')) {
                QCOMPARE(line.take(VocardSimulator::PartialFrameBytes),
                    good.left(VocardSimulator::PartialFrameBytes));
                QVERIFY2(line.quiet(), "the rest of a partial frame comes only when asked");
            } else {
                const QByteArray bad = line.take(17);
                // The record itself arrives intact; only the check byte is wrong, which the XOR
                // over all 17 bytes shows.
                QCOMPARE(bad.left(16), records.at(i));
                QVERIFY(VocardSimulator::xorOf(bad) != 0);
            }
            line.send(VocardSimulator::Repeat);
        }
        QCOMPARE(line.take(17), good);
    }
    line.send(VocardSimulator::Accept);
    QTRY_COMPARE(line.sim->completed(VocardSimulator::Download), 1);
}

// A frame lost whole, then one short of a byte; asked again, both come sound.
void TestVocardSim::lossyDownload()
{
    QList<QByteArray> records;
    for (int i = 0; i < 3; ++i)
        records.append(QByteArray(16, char(0x21 * (i + 1))));
    SimulatorConfig config = configWith(records);
    // With three records, an interval of 2 hits only the second and an interval of 3 only the
    // third, so each fault is seen once and apart from the other.
    config.loseEvery = 2;
    config.dropByteEvery = 3;
    SimLine line(config);
    QVERIFY(line.isOpen());
    line.send(line.block(VocardSimulator::Download));
    // The length must be taken even though it is not checked here, or its four bytes would be read
    // as the start of the first frame.
    line.take(4);
    line.send(VocardSimulator::Accept);
    QCOMPARE(line.take(17), RecordFrame::frameFor(records.at(0)));
    line.send(VocardSimulator::Accept);
    // The 300 ms limit the wait for the device to handle the Accept; they are not a length of
    // silence. quiet() compares the byte counts as soon as that has happened.
    QVERIFY(line.quiet(300)); // record 2 lost
    line.send(VocardSimulator::Repeat);
    QCOMPARE(line.take(17), RecordFrame::frameFor(records.at(1)));
    line.send(VocardSimulator::Accept);
    // Asks for 16 bytes because take(17) would wait its full five seconds for the one that was
    // dropped. The quiet() below then shows that no 17th byte came.
    const QByteArray short3 = line.take(16);
    QCOMPARE(short3.size(), 16);
    QVERIFY(line.quiet(300));
    line.send(VocardSimulator::Repeat);
    QCOMPARE(line.take(17), RecordFrame::frameFor(records.at(2)));
    line.send(VocardSimulator::Accept);
    QTRY_COMPARE(line.sim->completed(VocardSimulator::Download), 1);
}

// Replies that come while the device prepares a frame are acted on after it,
// in turn: a 165 sent too early brings the same record a second time.
void TestVocardSim::slowDeviceKeepsReplies()
{
    const QList<QByteArray> records = { QByteArray(16, '\x31'), QByteArray(16, '\x32') };
    SimulatorConfig config = configWith(records);
    // Long enough for the Repeat sent right after the Accept to arrive before the first frame goes
    // out.
    config.frameDelayMs = 150;
    config.splitGapMs = 30;
    SimLine line(config);
    QVERIFY(line.isOpen());
    line.send(line.block(VocardSimulator::Download));
    line.take(4);
    line.send(VocardSimulator::Accept);
    line.send(VocardSimulator::Repeat); // while the first frame is being prepared
    const QByteArray first = RecordFrame::frameFor(records.at(0));
    QCOMPARE(line.take(17), first);
    // The second copy has to be taken before the next Accept, or it would be read in place of the
    // second record.
    QCOMPARE(line.take(17), first);
    line.send(VocardSimulator::Accept);
    QCOMPARE(line.take(17), RecordFrame::frameFor(records.at(1)));
    line.send(VocardSimulator::Accept);
    QTRY_COMPARE(line.sim->completed(VocardSimulator::Download), 1);
}

// Every second reply to a frame never reaches the device, which waits for it;
// a device left without a byte for the give-up time drops the download and
// waits for a new command block.
void TestVocardSim::lostRepliesAndGivingUp()
{
    const QList<QByteArray> records = { QByteArray(16, '\x41'), QByteArray(16, '\x42') };
    SimulatorConfig config = configWith(records);
    // The start byte does not count as a reply to a frame. Of the three Accepts below, the first
    // starts the download, the second is reply 1 and is heard, the third is reply 2 and is lost.
    config.loseReplyEvery = 2;
    config.giveUpAfterMs = 200;
    SimLine line(config);
    QVERIFY(line.isOpen());
    line.send(line.block(VocardSimulator::Download));
    line.take(4);
    line.send(VocardSimulator::Accept);
    QCOMPARE(line.take(17), RecordFrame::frameFor(records.at(0)));
    line.send(VocardSimulator::Accept); // heard
    QCOMPARE(line.take(17), RecordFrame::frameFor(records.at(1)));
    line.send(VocardSimulator::Accept); // lost
    QVERIFY(line.quiet(100));
    QCOMPARE(line.sim->repliesLost(), 1);
    QVERIFY(line.sim->lastReplyLost());
    // The last frame has been sent, but the download is not complete until the device hears the
    // reply to it.
    QCOMPARE(line.sim->completed(VocardSimulator::Download), 0);
    QTRY_COMPARE(line.sim->downloadsGivenUp(), 1);
    QCOMPARE(line.sim->state(), VocardSimulator::State::Hunting);
    line.send(VocardSimulator::Repeat); // too late: nothing comes
    QVERIFY(line.quiet(100));
    // Giving up must leave the device able to take a block: the same command brings a length
    // again.
    line.send(line.block(VocardSimulator::Download));
    QCOMPARE(line.take(4).size(), 4);
}

// With no records there is no frame to ask for, so the download completes with the length alone,
// without an Accept from the PC.
void TestVocardSim::emptyRegisterNeedsNoStartByte()
{
    SimulatorConfig config = configWith();
    config.users = 16;
    SimLine line(config);
    QVERIFY(line.isOpen());
    line.send(line.block(VocardSimulator::Download));
    QCOMPARE(line.take(4).left(3), hex("002200")); // 17 × 512 = 8704
    QTRY_COMPARE(line.sim->completed(VocardSimulator::Download), 1);
    // It is ready for the next command at once.
    line.send(line.block(VocardSimulator::Reset));
    QCOMPARE(line.takeByte(), VocardSimulator::Accept);
}

// A command block that comes in place of the reply to a frame ends the download and is carried out
// itself. The download left this way is not counted as completed.
void TestVocardSim::newBlockEndsWaitingDownload()
{
    SimLine line(configWith(threeRecords()));
    QVERIFY(line.isOpen());
    line.send(line.block(VocardSimulator::Download));
    QCOMPARE(line.take(4).size(), 4);
    line.send(VocardSimulator::Accept);
    QCOMPARE(line.take(17).size(), 17);
    // The operator gave up and resets the register instead.
    line.send(line.block(VocardSimulator::Reset));
    QCOMPARE(line.takeByte(), VocardSimulator::Accept);
    QTRY_COMPARE(line.sim->resets(), 1);
    QCOMPARE(line.sim->completed(VocardSimulator::Download), 0);
}

void TestVocardSim::upload_data()
{
    QTest::addColumn<int>("refuseEvery");
    QTest::addColumn<QList<int>>("refusedOnPurpose"); // frame numbers, from 1
    QTest::newRow("sound device") << 0 << QList<int> {};
    // An upload for the default configuration has 288 frames, so frames 100 and 200 are refused
    // and a 300th is never reached.
    QTest::newRow("refuses every 100th once") << 100 << QList<int> { 100, 200 };
}

// Sends 9 images in frames of 16 bytes and expects one answer to each whole frame. A refused frame
// is sent again at once, and the images the device ends up with must equal those sent, with
// nothing stored twice or out of place.
void TestVocardSim::upload()
{
    QFETCH(int, refuseEvery);
    QFETCH(QList<int>, refusedOnPurpose);

    QTemporaryDir dir;
    SimulatorConfig config = configWith();
    config.refuseEvery = refuseEvery;
    config.stateFile = dir.filePath(QStringLiteral("state.txt"));
    SimLine line(config);
    QVERIFY(line.isOpen());

    const int frames = 9 * 32;
    QByteArray images(9 * 512, '\0');
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator rng(7);
    for (auto &b : images)
        b = char(rng.bounded(256));

    line.send(line.block(VocardSimulator::Upload));
    QCOMPARE(line.takeByte(), VocardSimulator::Accept); // the go-ahead

    constexpr int badFrame = 37; // sent first with a wrong check byte
    constexpr int splitFrame = 150; // arrives in two pieces
    for (int n = 1; n <= frames; ++n) {
        // Frames are numbered from 1, so frame n starts at byte (n - 1) * 16: frame 33 starts at
        // 512, the first byte of the second image.
        const QByteArray frame = VocardSimulator::withCheckByte(images.mid((n - 1) * 16, 16));
        if (n == badFrame) {
            QByteArray bad = frame;
            // Flipping one bit of the check byte alone makes the XOR over the frame 1 instead of
            // 0. The sound frame follows further down in the same pass.
            bad[16] = char(bad.at(16) ^ 0x01);
            line.send(bad);
            QCOMPARE(line.takeByte(), VocardSimulator::Repeat);
        }
        // This frame is sound and refused all the same. The earlier bad sending of frame 37 must
        // not shift the count: if it did, frame 99 would be the 100th sending and be refused
        // instead.
        if (refusedOnPurpose.contains(n)) {
            line.send(frame);
            QCOMPARE(line.takeByte(), VocardSimulator::Repeat);
        }
        if (n == splitFrame) {
            line.send(frame.left(5));
            QVERIFY2(line.quiet(), "no answer before the frame is whole");
            line.send(frame.mid(5));
        } else {
            line.send(frame);
        }
        QCOMPARE(line.takeByte(), VocardSimulator::Accept);
    }
    QTRY_COMPARE(line.sim->completed(VocardSimulator::Upload), 1);
    QCOMPARE(line.sim->images(), images);
    QCOMPARE(line.sim->state(), VocardSimulator::State::Hunting);

    // The state file holds every image as hexadecimal lines of 16 bytes.
    const auto state = TextFile::readLines(config.stateFile);
    QVERIFY(state);
    // The heading is followed by the 32 lines of the image, so at + 32 is its last line. That line
    // holds bytes 4592 to 4607, the last 16 of all 4608.
    const qsizetype at = state->indexOf(QStringLiteral("image 8"));
    QVERIFY(at >= 0);
    QString expected;
    for (int i = 0; i < 16; ++i)
        expected += Hex(quint8(images.at(8 * 512 + 496 + i)), 2);
    QCOMPARE(state->value(at + 32), expected);
    QVERIFY(state->contains(QStringLiteral("upload-frames 288")));
}

// Reset empties the call register only. The length of the next download is still 9 * 512 = 4608 =
// 0x001200, the images without any record.
void TestVocardSim::reset()
{
    QTemporaryDir dir;
    SimulatorConfig config = configWith(threeRecords());
    config.stateFile = dir.filePath(QStringLiteral("state.txt"));
    SimLine line(config);
    QVERIFY(line.isOpen());

    line.send(line.block(VocardSimulator::Reset));
    QCOMPARE(line.takeByte(), VocardSimulator::Accept);
    QTRY_COMPARE(line.sim->resets(), 1);
    QVERIFY(line.sim->records().isEmpty());
    const auto state = TextFile::readLines(config.stateFile);
    QVERIFY(state && state->contains(QStringLiteral("reset yes"))
        && state->contains(QStringLiteral("records 0")));

    line.send(line.block(VocardSimulator::Download));
    QCOMPARE(line.take(4).left(3), hex("001200"));
}

// The last byte of each frame is the XOR of those before it: 1D, 01, 07, 0A, 37 and 1E give 38,
// and with the configuration byte 81 the result is B9. The older frame is one byte shorter because
// it has no configuration byte.
void TestVocardSim::clock_data()
{
    QTest::addColumn<bool>("model14");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("report");
    // 25 December 2009, 14:05:30, configuration byte 0x81.
    QTest::newRow("model 1.4") << true << hex("1D01070A371E81B9")
                               << QStringList { "clock 1D 01 07 0A 37 1E 81 B9",
                                      "clock-time 2009-12-25 14:05:30", "config 81" };
    QTest::newRow("older model") << false << hex("1D01070A371E38")
                                 << QStringList { "clock 1D 01 07 0A 37 1E 38",
                                        "clock-time 2009-12-25 14:05:30" };
}

// Sends a spoilt clock frame, then the sound one without a new command block: after a refusal the
// device must go on waiting for the frame.
void TestVocardSim::clock()
{
    QFETCH(bool, model14);
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, report);

    SimulatorConfig config = configWith();
    config.model14 = model14;
    SimLine line(config);
    QVERIFY(line.isOpen());

    line.send(line.block(VocardSimulator::Clock));
    QCOMPARE(line.takeByte(), VocardSimulator::Accept);
    QByteArray bad = frame;
    // Changes a data byte and leaves the check byte as it was, so the two no longer agree. Nothing
    // of this frame may be kept, as the empty clockFrame() shows.
    bad[0] = char(bad.at(0) + 1);
    line.send(bad);
    QCOMPARE(line.takeByte(), VocardSimulator::Repeat);
    QVERIFY(line.sim->clockFrame().isEmpty());
    line.send(frame);
    QCOMPARE(line.takeByte(), VocardSimulator::Accept);
    QCOMPARE(line.sim->clockFrame(), frame);
    QCOMPARE(line.sim->completed(VocardSimulator::Clock), 1);
    const QStringList lines = line.sim->stateReport();
    for (const QString &l : report)
        QVERIFY2(lines.contains(l), qPrintable(l));
    // The loop above only finds lines that must be there; this also makes sure the older model
    // reports no configuration byte.
    QCOMPARE(lines.contains(QStringLiteral("config 81")), model14);
    QVERIFY(line.quiet());
}

void TestVocardSim::blockIgnored_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("ignored"); // blocks with the right preamble

    SimulatorConfig c = configWith();
    QByteArray badPreamble = SimLine::block(c, QStringLiteral("1234"), 2);
    // One flipped bit keeps the preamble from matching, so the block is not recognised as one and
    // the count of ignored blocks stays 0.
    badPreamble[5] = char(badPreamble.at(5) ^ 0x20);
    QTest::newRow("wrong preamble") << badPreamble << 0;
    QTest::newRow("wrong code") << SimLine::block(c, QStringLiteral("1235"), 2) << 1;
    // The digits travel as 1 and 2, and the command byte 2 stands where the code needs a 3, so the
    // mismatch shows at once. With command byte 3, as in the next row, the bytes read 1, 2, 3 and
    // a 4 may still follow.
    QTest::newRow("shorter code") << SimLine::block(c, QStringLiteral("12"), 2) << 1;
    // Its code digits and command byte match the start of the right code: the
    // device waits for more, and must still find the next block inside what follows.
    QTest::newRow("shorter code, start of the right one")
        << SimLine::block(c, QStringLiteral("12"), 3) << 0;
    // After 1, 2, 3, 4 the extra 5 stands where the command byte belongs and is no known command;
    // the real command byte behind it is then read as noise.
    QTest::newRow("longer code") << SimLine::block(c, QStringLiteral("12345"), 2) << 1;
    QTest::newRow("unknown command") << SimLine::block(c, QStringLiteral("1234"), 7) << 1;
    QTest::newRow("noise") << hex("00AAA51B1B5600FF") << 0;
}

// Each row must leave the device silent and still able to find the next block. Sending the Reset
// with no pause also covers a device that is halfway through a match when the sound block begins.
void TestVocardSim::blockIgnored()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, ignored);

    SimLine line(configWith());
    QVERIFY(line.isOpen());
    line.send(sent);
    QVERIFY2(line.quiet(), "the device stays silent");
    QCOMPARE(line.sim->ignoredBlocks(), ignored);
    QCOMPARE(line.sim->resets(), 0);

    // A sound block right behind it is found.
    line.send(line.block(VocardSimulator::Reset));
    QCOMPARE(line.takeByte(), VocardSimulator::Accept);
    QTRY_COMPARE(line.sim->resets(), 1);
}

// A silent device still reads what it is sent: quiet() first waits until the simulator has handled
// every byte, so it would fail on one that had stopped listening.
void TestVocardSim::silentModes()
{
    {
        SimulatorConfig config = configWith(threeRecords());
        config.silent = true;
        SimLine line(config);
        QVERIFY(line.isOpen());
        line.send(line.block(VocardSimulator::Download));
        QVERIFY(line.quiet());
    }
    {
        SimulatorConfig config = configWith(threeRecords());
        // The length does not count towards the limit: it and one whole frame still come, and the
        // Accept for the second record gets no answer.
        config.silentAfter = 1;
        SimLine line(config);
        QVERIFY(line.isOpen());
        line.send(line.block(VocardSimulator::Download));
        QCOMPARE(line.take(4).size(), 4);
        line.send(VocardSimulator::Accept);
        QCOMPARE(line.take(17).size(), 17);
        line.send(VocardSimulator::Accept);
        QVERIFY(line.quiet());
        // The PC repeats its reply every second; the device stays silent.
        line.send(VocardSimulator::Accept);
        QVERIFY(line.quiet());
        QVERIFY(line.sim->isSilenced());
    }
}

// A command left unfinished must not block the device: after 50 ms without the rest it hunts for a
// block again. This is tried with a clock frame and with an upload, and neither may count as
// completed.
void TestVocardSim::stalledCommandIsGivenUp()
{
    SimulatorConfig config = configWith(threeRecords());
    config.model14 = true;
    config.abandonAfterMs = 50;
    SimLine line(config);
    QVERIFY(line.isOpen());

    // A PC set up for the older model sends a clock frame one byte short.
    line.send(line.block(VocardSimulator::Clock));
    QCOMPARE(line.takeByte(), VocardSimulator::Accept);
    // These are 7 bytes where this model expects 8. The device cannot judge the frame yet, so it
    // neither accepts nor refuses it.
    line.send(hex("1D01070A371E38"));
    QVERIFY(line.quiet());
    QTRY_COMPARE(line.sim->state(), VocardSimulator::State::Hunting);
    line.send(line.block(VocardSimulator::Download));
    QCOMPARE(line.take(4).left(3), hex("001230"));
    line.send(line.block(VocardSimulator::Reset)); // gives up the download as well
    QCOMPARE(line.takeByte(), VocardSimulator::Accept);

    // An upload the PC stopped halfway.
    line.send(line.block(VocardSimulator::Upload));
    QCOMPARE(line.takeByte(), VocardSimulator::Accept);
    line.send(VocardSimulator::withCheckByte(QByteArray(16, '\x42')));
    QCOMPARE(line.takeByte(), VocardSimulator::Accept);
    line.send(QByteArray(5, '\x42'));
    QTRY_COMPARE(line.sim->state(), VocardSimulator::State::Hunting);
    line.send(line.block(VocardSimulator::Download));
    // The Reset above emptied the register, so the length is down from 0x001230 to 0x001200. The
    // broken upload does not change the part taken by the images.
    QCOMPARE(line.take(4).left(3), hex("001200"));
    QCOMPARE(line.sim->completed(VocardSimulator::Upload), 0);
    QCOMPARE(line.sim->completed(VocardSimulator::Clock), 0);
}

void TestVocardSim::pacedDownloadKeepsToLineRate()
{
    SimulatorConfig config = configWith(threeRecords());
    config.paceBaud = 9600; // 1.04 ms a byte
    SimLine line(config);
    QVERIFY(line.isOpen());

    line.send(line.block(VocardSimulator::Download));
    QCOMPARE(line.take(4).left(3), hex("001230"));
    QElapsedTimer elapsed;
    elapsed.start();
    line.send(VocardSimulator::Accept);
    const QByteArray frame = line.take(17);
    const qint64 ns = elapsed.nsecsElapsed();
    QCOMPARE(frame.left(16), threeRecords().at(0));
    // The start byte and 17 frame bytes cross the line one after the other;
    // the device may only be ahead of the exact timing by its fixed lead.
    const qint64 byteNs = 1'000'000'000LL * 10 / 9600;
    // At 9600 baud a byte takes 1,041,666 ns, so 18 bytes take about 18.75 ms, less the lead. Only
    // the lower limit is checked, since a busy machine may make the frame late but never early.
    QVERIFY2(ns >= 18 * byteNs - VocardSimulator::PaceLeadNs, qPrintable(QString::number(ns)));
    for (int i = 1; i < 3; ++i) {
        line.send(VocardSimulator::Accept);
        QCOMPARE(line.take(17).left(16), threeRecords().at(i));
    }
    line.send(VocardSimulator::Accept);
    QTRY_COMPARE(line.sim->completed(VocardSimulator::Download), 1);
}

// Decodes each record by hand and checks that its fields are in range and that the calls run
// forward in time.
void TestVocardSim::generatedRecordsArePlausible()
{
    const int users = 16;
    const QList<QByteArray> records = CallRecords::generate(60, users, QDate(2023, 11, 1));
    QCOMPARE(records.size(), 60);
    // A record holds no year, so it is worked out here: it goes up by one when the month falls, as
    // from 12 to 1. The records are therefore read strictly in order.
    int year = 2023, previousMonth = 0;
    QDateTime previous;
    for (const QByteArray &r : records) {
        QCOMPARE(r.size(), 16);
        // Goes through quint8 because char may be signed: 0xB0 must read as 176, not -80.
        const auto b = [&](int i) { return int(quint8(r.at(i))); };
        QVERIFY(b(0) >= 1 && b(0) < users);
        const int digits = b(1);
        QVERIFY(digits >= 3 && digits <= 15);
        // The 20 digit places are the half bytes of bytes 6 to 15, high half first: place 3 is the
        // low half of byte 7. A dialled 0 is stored as 10, so that a zero half byte can mean an
        // unused place.
        for (int k = 0; k < 20; ++k) {
            const int nibble = k % 2 == 0 ? b(6 + k / 2) >> 4 : b(6 + k / 2) & 15;
            QVERIFY2(k < digits ? (nibble >= 1 && nibble <= 10) : nibble == 0,
                "digits 1 to 9 and 10 for 0; nothing behind");
        }
        // The fields count backwards: 1 is December and 12 is January.
        const int month = 13 - b(3);
        QVERIFY(month >= 1 && month <= 12);
        if (month < previousMonth)
            ++year;
        previousMonth = month;
        // The day counts back from the end of the month: 7 in December gives 31 - 7 + 1 = 25. The
        // year must be settled first, because February's length depends on it.
        const QDate date(year, month, QDate(year, month, 1).daysInMonth() - b(2) + 1);
        // A stored hour of 10 gives 24 - 10 = 14, and a stored minute of 55 gives 60 - 55 = 5.
        const QTime time(24 - b(4), 60 - b(5));
        QVERIFY(date.isValid() && time.isValid());
        QVERIFY(time.hour() >= 7 && time.hour() < 21);
        const QDateTime when(date, time, Qt::UTC);
        // Seconds are not decoded, so two calls within a minute compare equal and must be allowed.
        // The first record has nothing before it to compare with.
        QVERIFY(!previous.isValid() || when >= previous);
        previous = when;
    }
    QCOMPARE(year, 2024); // the calls cross the year change
    // The same arguments must give the same records again, so tests and timings can rely on the
    // generated data.
    QCOMPARE(CallRecords::generate(60, users, QDate(2023, 11, 1)), records);
}

// Covers the text form of records: comment and empty lines are skipped, spaces and small letters
// are accepted, and each remaining line must give exactly 16 bytes.
void TestVocardSim::recordLines()
{
    QString error;
    const auto records
        = CallRecords::parse({ "# user 3, 7 digits", "03070200B0712A612345000000000000", "",
                                 "ff 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01" },
            &error);
    QVERIFY2(records, qPrintable(error));
    QCOMPARE(*records,
        (QList<QByteArray> {
            hex("03070200B0712A612345000000000000"), hex("FF000000000000000000000000000001") }));

    QVERIFY(!CallRecords::parse({ "", "", "03070200B0712A6123450000000000" }, &error));
    QVERIFY2(error.startsWith(QStringLiteral("line 3:")), qPrintable(error));
    // Sixteen good bytes and a stray letter: QByteArray::fromHex() skips characters that are not
    // hexadecimal, so parse() has to reject them itself.
    QVERIFY(!CallRecords::parse({ "03070200B0712A612345000000000000X" }, &error));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.txt"));
    QVERIFY(TextFile::writeLinesAtomic(path, { "0102030405060708090A0B0C0D0E0F10" }));
    const auto fromFile = CallRecords::readFile(path, &error);
    QVERIFY(fromFile);
    QCOMPARE(fromFile->value(0), hex("0102030405060708090A0B0C0D0E0F10"));
    // A missing file must be a failure, not an empty list, which would look like a register
    // without calls.
    QVERIFY(!CallRecords::readFile(dir.filePath(QStringLiteral("missing.txt")), &error));
}

// Runs the tests with a QCoreApplication and no GUI, which gives the serial port and the waits in
// SimLine the event loop they need.
QTEST_GUILESS_MAIN(TestVocardSim)
#include "tst_vocardsim.moc"
