// The clock setting and the register reset on the fake port: the clock frame,
// the exchange byte by byte, the waits on a refusing or silent device, input
// left waiting before the block, and every ending.

#include "device/clocksetting.h"
#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "device/deviceprofile.h"
#include "device/registerreset.h"
#include "fakedevice.h"
#include "lang/extratexts.h"
#include "lang/stringhe.h"
#include "operationwait.h"
#include "support/scripteddialogs.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>

namespace {

const QString kCode = QStringLiteral("42");
// Preamble, the two characters of kCode and the command: 19 bytes. It must follow the length of
// kCode, or FakeDevice would cut the block in the wrong place.
constexpr int kBlock = 16 + 2 + 1;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Both operations share one link and one fake device on comm2, each with its own recorder. Members
// are built in the order of their declaration, so the ports, the link and the texts must stay
// above the operations that use them, and the operations above their recorders.
struct Fixture {
    // The clock frame has 8 bytes on model 1.4, which also gets the configuration byte, and 7 on
    // the older one; the device has to cut at the same size.
    explicit Fixture(bool model14 = true)
        : link(comm1, comm2, DeviceProfile::builtIn().preamble)
        , device(comm2, kBlock, model14 ? 8 : 7)
        , clock(link, texts)
        , reset(link, texts)
        , clockSeen(clock)
        , resetSeen(reset)
    {
        // Short enough that a silent run ends long before waitForEnding gives up after 5000 ms and
        // returns Busy.
        clock.setAnswerTimeout(150);
        reset.setAnswerTimeout(150);
        // A fixed moment makes the clock frame predictable: it is the 25 December row of
        // clockFrame_data.
        clock.setNow([] { return QDateTime(QDate(2009, 12, 25), QTime(14, 5, 30)); });
    }

    OperationOutcome setClock(bool model14, quint8 config)
    {
        return waitForEnding(clock, [=] { clock.start(kCode, model14, config); });
    }
    OperationOutcome clearRegister()
    {
        return waitForEnding(reset, [=] { reset.start(kCode); });
    }

    // Every write carried one byte.
    bool bytewise() const
    {
        // An empty list of writes passes as well, so the callers also compare the block that the
        // device received.
        for (const QByteArray &w : comm2.writeCalls)
            if (w.size() != 1)
                return false;
        return true;
    }

    FakeSerialPort comm1, comm2;
    ScriptedDialogs dialogs;
    Stringhe texts;
    DeviceLink link;
    FakeDevice device;
    ClockSetting clock;
    RegisterReset reset;
    OperationRecorder clockSeen;
    OperationRecorder resetSeen;
};

} // namespace

class TestClockReset : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so the static state of the fake ports
    // does not carry over.
    void init() { FakeSerialPort::resetWorld(); }

    void clockFrame_data();
    void clockFrame();
    void clockSetting_data();
    void clockSetting();
    void refusedClockFrameGoesAgain();
    void clockOutsideTheDeviceYears();
    void clockEndings_data();
    void clockEndings();

    void resetEndings_data();
    void resetEndings();

    void strayByteIsNoReply_data();
    void strayByteIsNoReply();
    void secondRunAfterATimeout();
};

void TestClockReset::clockFrame_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<bool>("model14");
    QTest::addColumn<int>("config");
    QTest::addColumn<QByteArray>("frame");

    // Date and time go out as what is left of them: 2009 - 1980 = 29, 13 - 12 = 1, 31 + 1 - 25 =
    // 7, 24 - 14 = 10, 60 - 5 = 55, 60 - 30 = 30. Model 1.4 adds the configuration byte, and the
    // last byte is the XOR of those before it: 0x38 without the configuration, 0x38 ^ 0x81 = 0xB9
    // with it.
    const QDateTime christmas(QDate(2009, 12, 25), QTime(14, 5, 30));
    QTest::newRow("model 1.4, 25 Dec 2009 14:05:30, 0x81")
        << christmas << true << 0x81 << bytes({ 29, 1, 7, 10, 55, 30, 0x81, 0xB9 });
    QTest::newRow("older model, same moment")
        << christmas << false << 0x81 << bytes({ 29, 1, 7, 10, 55, 30, 0x38 });
    QTest::newRow("midnight on 1 January")
        << QDateTime(QDate(2010, 1, 1), QTime(0, 0, 0)) << false << 0
        << bytes({ 30, 12, 31, 24, 60, 60, 30 ^ 12 ^ 31 ^ 24 ^ 60 ^ 60 });
    // The day counts down from the real length of the month: 29 + 1 - 29 = 1 here, where a
    // February of 28 days would give 0.
    QTest::newRow("29 February of a leap year") << QDateTime(QDate(2024, 2, 29),
        QTime(23, 59, 59)) << false << 0 << bytes({ 44, 11, 1, 1, 1, 1, 44 ^ 11 ^ 1 ^ 1 ^ 1 ^ 1 });
    QTest::newRow("first second of 1980")
        << QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0)) << true << 0
        << bytes({ 0, 12, 31, 24, 60, 60, 0, 0 ^ 12 ^ 31 ^ 24 ^ 60 ^ 60 });
    // 2235 - 1980 = 255 is the largest year that fits the byte, so 2236 is the first one refused
    // at this end.
    QTest::newRow("last day of 2235")
        << QDateTime(QDate(2235, 12, 31), QTime(12, 0, 0)) << false << 0
        << bytes({ 255, 1, 1, 12, 60, 60, 255 ^ 1 ^ 1 ^ 12 ^ 60 ^ 60 });
    // An empty frame in this table means that DatiOra returns no value.
    QTest::newRow("1979") << QDateTime(QDate(1979, 12, 31), QTime(23, 59, 59)) << true << 0
                          << QByteArray();
    QTest::newRow("2236") << QDateTime(QDate(2236, 1, 1), QTime(0, 0, 0)) << false << 0
                          << QByteArray();
}

void TestClockReset::clockFrame()
{
    QFETCH(QDateTime, when);
    QFETCH(bool, model14);
    QFETCH(int, config);
    QFETCH(QByteArray, frame);
    const auto got = ClockSetting::DatiOra(when, model14, quint8(config));
    // value_or turns a missing frame into an empty array, so the refused years compare like the
    // other rows.
    QCOMPARE(got.value_or(QByteArray()), frame);
}

void TestClockReset::clockSetting_data()
{
    QTest::addColumn<bool>("model14");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("model 1.4") << true << bytes({ 29, 1, 7, 10, 55, 30, 0x81, 0xB9 });
    QTest::newRow("older model") << false << bytes({ 29, 1, 7, 10, 55, 30, 0x38 });
}

// Both worked examples through the injected clock, as the device receives them.
void TestClockReset::clockSetting()
{
    QFETCH(bool, model14);
    QFETCH(QByteArray, frame);
    // The fixture needs the same model as the operation: a device waiting for 8 bytes would not
    // answer a frame of 7.
    Fixture f(model14);

    QCOMPARE(f.setClock(model14, 0x81), OperationOutcome::Success);
    QCOMPARE(f.clockSeen.endings.size(), 1);
    // Command 3 sets the clock; the device must have the whole block before the first frame byte.
    QCOMPARE(f.device.block, GenChiave(3, kCode, DeviceProfile::builtIn().preamble));
    QCOMPARE(f.device.frames, QList<QByteArray> { frame });
    QVERIFY(f.bytewise());
    QCOMPARE(f.clockSeen.lines, QStringList { f.texts.MessAggOraOK() });
    QVERIFY(f.clockSeen.detail().isEmpty());
    // By the time the ending is reported, the port is closed and the link is free for the next
    // operation.
    QVERIFY(!f.comm2.isOpen());
    QVERIFY(!f.link.isBusy());
}

void TestClockReset::refusedClockFrameGoesAgain()
{
    Fixture f;
    f.device.onFrame = [](int index, const QByteArray &) {
        // Frames 0, 1 and 2 are refused and frame 3 is accepted, so four frames arrive in all.
        return std::optional<quint8>(index < 3 ? 165 : 170);
    };
    QCOMPARE(f.setClock(true, 0x81), OperationOutcome::Success);
    QCOMPARE(f.device.frames.size(), 4);
    // A repeat carries the same bytes as the first try, and the refusals leave no line in the log.
    QCOMPARE(f.device.frames.at(0), f.device.frames.at(3));
    QCOMPARE(f.clockSeen.lines, QStringList { f.texts.MessAggOraOK() });
}

void TestClockReset::clockOutsideTheDeviceYears()
{
    Fixture f;
    // 2240 - 1980 = 260 does not fit the year byte.
    f.clock.setNow([] { return QDateTime(QDate(2240, 6, 1), QTime(8, 0)); });
    QCOMPARE(f.setClock(true, 0), OperationOutcome::BadClock);
    QCOMPARE(f.clockSeen.detail(), DeviceMessages::clockOutOfRange(2240, ExtraTexts()));
    // The year is checked before the port is opened, so the device hears nothing.
    QVERIFY(f.comm2.openAttempts.isEmpty());
    QVERIFY(!f.link.isBusy());
}

void TestClockReset::clockEndings_data()
{
    QTest::addColumn<QString>("device"); // "silent", "refuses block", "refuses frames", "no port"
    QTest::addColumn<OperationOutcome>("outcome");
    QTest::addColumn<bool>("timeoutMessage");
    QTest::newRow("silent") << "silent" << OperationOutcome::Silent << true;
    // A refused block has no message of its own: the timeout message follows.
    QTest::newRow("refuses the block") << "refuses block" << OperationOutcome::Refused << true;
    // Refused frames are sent again until the answer timeout, which is why the outcome is Refused
    // but the message is the timeout's.
    QTest::newRow("refuses every frame") << "refuses frames" << OperationOutcome::Refused << true;
    QTest::newRow("port does not open") << "no port" << OperationOutcome::PortError << false;
}

void TestClockReset::clockEndings()
{
    QFETCH(QString, device);
    QFETCH(OperationOutcome, outcome);
    QFETCH(bool, timeoutMessage);
    Fixture f;
    if (device == QLatin1String("silent"))
        f.device.onBlock = [](const QByteArray &) { return std::nullopt; };
    if (device == QLatin1String("refuses block"))
        f.device.onBlock = [](const QByteArray &) { return std::optional<quint8>(0); };
    if (device == QLatin1String("refuses frames"))
        f.device.onFrame = [](int, const QByteArray &) { return std::optional<quint8>(165); };
    f.comm2.failOpen = device == QLatin1String("no port");

    QCOMPARE(f.setClock(true, 0), outcome);
    QCOMPARE(f.clockSeen.endings.size(), 1);
    QCOMPARE(f.clockSeen.detail(),
        timeoutMessage
            ? f.texts.ErrCod()
            : DeviceMessages::portUnavailable(f.texts.MessErrSer(), f.comm2.errorString()));
    // The flag is set exactly in the rows that end with the timeout message; a port that does not
    // open leaves it clear.
    QCOMPARE(f.clock.Annullato(), timeoutMessage);
    if (device == QLatin1String("refuses block"))
        QVERIFY(f.device.frames.isEmpty());
    if (device == QLatin1String("refuses frames"))
        QVERIFY(f.device.frames.size() > 1);
    QVERIFY(f.clockSeen.lines.isEmpty());
    QVERIFY(!f.comm2.isOpen());
    QVERIFY(!f.link.isBusy());
}

void TestClockReset::resetEndings_data()
{
    QTest::addColumn<int>("reply"); // -1: silent, -2: the port does not open
    QTest::addColumn<OperationOutcome>("outcome");
    QTest::addColumn<QString>("message"); // "ErrCod", "MessErrSer" or empty
    QTest::newRow("accepted") << 170 << OperationOutcome::Success << QString();
    // Unlike a refused clock setting, a refused reset ends without a message.
    QTest::newRow("refused") << 165 << OperationOutcome::Refused << QString();
    QTest::newRow("silent") << -1 << OperationOutcome::Silent << "ErrCod";
    QTest::newRow("no port") << -2 << OperationOutcome::PortError << "MessErrSer";
}

void TestClockReset::resetEndings()
{
    QFETCH(int, reply);
    QFETCH(OperationOutcome, outcome);
    QFETCH(QString, message);
    Fixture f;
    f.device.onBlock = [reply](const QByteArray &) {
        // Both negative codes leave the device silent; -2 also keeps the port from opening, so the
        // block is not sent at all.
        return reply >= 0 ? std::optional<quint8>(quint8(reply)) : std::nullopt;
    };
    f.comm2.failOpen = reply == -2;

    QCOMPARE(f.clearRegister(), outcome);
    // With the port closed the device has no block to compare.
    if (reply != -2) {
        QCOMPARE(f.device.block, GenChiave(2, kCode, DeviceProfile::builtIn().preamble));
        QVERIFY(f.bytewise());
    }
    QCOMPARE(f.resetSeen.lines,
        outcome == OperationOutcome::Success ? QStringList { f.texts.Finito() } : QStringList());
    const QString expected = message.isEmpty() ? QString()
        : message == QLatin1String("ErrCod")
        ? f.texts.ErrCod()
        : DeviceMessages::portUnavailable(f.texts.MessErrSer(), f.comm2.errorString());
    QCOMPARE(f.resetSeen.endings.size(), 1);
    QCOMPARE(f.resetSeen.detail(), expected);
    QVERIFY(!f.comm2.isOpen());
    QVERIFY(!f.link.isBusy());
}

void TestClockReset::strayByteIsNoReply_data()
{
    QTest::addColumn<bool>("clock");
    QTest::newRow("clock setting") << true;
    QTest::newRow("register reset") << false;
}

// A 170 that waited in the port before the block went out is not the device's
// acceptance: the silent device still ends the operation with the timeout.
void TestClockReset::strayByteIsNoReply()
{
    QFETCH(bool, clock);
    Fixture f;
    // The byte is already in the input when the port opens, before the device has heard anything.
    f.comm2.waitingAtOpen = QByteArray(1, char(170));
    f.device.onBlock = [](const QByteArray &) { return std::nullopt; };
    const OperationOutcome outcome = clock ? f.setClock(true, 0) : f.clearRegister();
    QCOMPARE(outcome, OperationOutcome::Silent);
    // Taking the stray 170 for an answer would show here: the clock setting would go on to its
    // frame, and the reset would log its success.
    QVERIFY(f.device.frames.isEmpty());
    QVERIFY(f.clockSeen.lines.isEmpty() && f.resetSeen.lines.isEmpty());
}

// A device that stays silent once, then answers: the next run of the same
// operation starts with Annullato cleared and succeeds.
void TestClockReset::secondRunAfterATimeout()
{
    Fixture f;
    bool silent = true;
    // The lambda reads silent by reference, so one assignment further down switches the device on
    // for both operations.
    f.device.onBlock
        = [&](const QByteArray &) { return silent ? std::nullopt : std::optional<quint8>(170); };
    QCOMPARE(f.setClock(true, 0), OperationOutcome::Silent);
    // The device still holds a full block; without the restart it would take the next block for
    // frame bytes.
    f.device.restart();
    QCOMPARE(f.clearRegister(), OperationOutcome::Silent);
    QVERIFY(f.clock.Annullato() && f.reset.Annullato());

    silent = false;
    f.clockSeen.endings.clear();
    f.resetSeen.endings.clear();
    f.device.restart();
    QCOMPARE(f.setClock(true, 0), OperationOutcome::Success);
    f.device.restart();
    QCOMPARE(f.clearRegister(), OperationOutcome::Success);
    // The flags set by the first two runs are cleared by the second ones, without any call from
    // the test.
    QVERIFY(!f.clock.Annullato() && !f.reset.Annullato());
}

QTEST_GUILESS_MAIN(TestClockReset)
#include "tst_clockreset.moc"
