// The rights upload on the fake port: frame order, acknowledgement rules, Timer2
// resends, the answer timeout, the give-up, the image check and every ending.

#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "device/deviceprofile.h"
#include "device/rightsupload.h"
#include "fakedevice.h"
#include "lang/extratexts.h"
#include "lang/stringhe.h"
#include "rights/rightstables.h"
#include "support/scripteddialogs.h"

#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kFrame = 17;

struct Fixture {
    Fixture(quint8 users = 8, const QString &code = QStringLiteral("1234"))
        : link(comm1, comm2, DeviceProfile::builtIn().preamble)
        , device(comm2, 16 + int(code.size()) + 1, kFrame)
        , upload(link, tables, texts)
        , feedback(upload)
        , code(code)
    {
        tables.ImpostaNumUtenti(users, texts);
        // Something in every kind of entry, so no two images are alike.
        tables.setDirittiUtente(0, 1, 1, QStringLiteral("02"));
        tables.setDirittiUtente(0, 1, 2, QStringLiteral("#21"));
        tables.setDirittiUtente(0, 2, 1, QStringLiteral("1055"));
        tables.setDirittiUtente(1, 2, 3, QStringLiteral("*7ABC"));
        // Entry 2's prefixes fill its first 20 frames, no two alike.
        for (int r = 1; r <= 60; ++r)
            tables.setDirittiUtente(2, 1, r, QString::number(1000 + 7 * r));
        upload.setResendInterval(40);
        upload.setAnswerTimeout(5000);
        upload.setGiveUpAfter(5000);
    }

    // The frames as the device must see them, in the order of the line.
    QList<QByteArray> expectedFrames()
    {
        tables.CreaTabUte();
        QList<QByteArray> out;
        for (int v = 0; v < tables.NumVoci(); ++v)
            for (int pos = 0; pos < 512; pos += 16) {
                QByteArray f = tables.TabUte(v).mid(pos, 16);
                quint8 x = 0;
                for (char b : f)
                    x ^= quint8(b);
                out.append(f + char(x));
            }
        return out;
    }

    FakeSerialPort comm1, comm2;
    ScriptedDialogs dialogs;
    Stringhe texts;
    DeviceLink link;
    RightsTables tables;
    FakeDevice device;
    RightsUpload upload;
    OperationRecorder feedback;
    QString code;
};

} // namespace

class TestRightsUpload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { FakeSerialPort::resetWorld(); }

    void sendsEveryFrameInOrder_data();
    void sendsEveryFrameInOrder();
    void refusedFrameGoesAgainAndProgressWaits();
    void timer2ResendsTheFrameByteByByte();
    void answerTimeoutDoesNotStopALaterUpload();
    void silentDeviceIsGivenUp();
    void refusingDeviceIsGivenUp();
    void strayByteIsNoGoAhead();
    void wrongImageIsRefused_data();
    void wrongImageIsRefused();
    void portThatDoesNotOpen();
    void lineFailureEndsTheUpload();
    void onlyOneOperationAtATime();
};

void TestRightsUpload::sendsEveryFrameInOrder_data()
{
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("goAhead");
    QTest::newRow("8 users, go-ahead 170") << 8 << 170;
    QTest::newRow("16 users, go-ahead 0") << 16 << 0;
    QTest::newRow("32 users, go-ahead 165") << 32 << 165;
}

// Any first reply starts frame 0 of entry 0; a 170 there is no acknowledgement.
void TestRightsUpload::sendsEveryFrameInOrder()
{
    QFETCH(int, users);
    QFETCH(int, goAhead);
    Fixture f { quint8(users) };
    f.device.onBlock = [&](const QByteArray &) { return std::optional<quint8>(quint8(goAhead)); };
    QSignalSpy finished(&f.upload, &DeviceOperation::finished);

    QVERIFY(f.upload.start(f.code));
    QCOMPARE(f.link.current(), OperationName::Upload);
    QVERIFY(finished.wait(10000));

    QCOMPARE(f.feedback.outcome(), OperationOutcome::Success);
    QCOMPARE(f.device.block, GenChiave(1, f.code, DeviceProfile::builtIn().preamble));
    QCOMPARE(f.comm2.writeCalls.first(), f.device.block); // the block goes as one write
    QCOMPARE(f.device.frames, f.expectedFrames());
    QCOMPARE(f.device.frames.size(), (users + 1) * 32);
    QCOMPARE(f.feedback.maximum, (users + 1) * 512);
    QCOMPARE(f.feedback.values.last(), users * 512 + 496);
    QCOMPARE(f.feedback.lines, QStringList { f.texts.Finito() });
    QVERIFY(!f.feedback.visible);
    QVERIFY(!f.comm2.isOpen());
    QVERIFY(!f.link.isBusy());
    QByteArray images; // the rights that reached the device, for the caller's records
    for (int v = 0; v < f.tables.NumVoci(); ++v)
        images += f.tables.TabUte(v);
    QCOMPARE(f.upload.images(), images);
    QCOMPARE(f.feedback.endings.size(), 1);
    QVERIFY(f.feedback.detail().isEmpty());
    QVERIFY(f.feedback.alerts.isEmpty());
}

void TestRightsUpload::refusedFrameGoesAgainAndProgressWaits()
{
    Fixture f;
    // Frames 69 and 75 (entry 2) are refused once each, with 165 and with a stray byte.
    f.device.onFrame = [](int index, const QByteArray &) {
        return std::optional<quint8>(index == 69 ? 165 : index == 76 ? 0x00 : 170);
    };
    QSignalSpy finished(&f.upload, &DeviceOperation::finished);
    QVERIFY(f.upload.start(f.code));
    QVERIFY(finished.wait(10000));
    QCOMPARE(f.feedback.outcome(), OperationOutcome::Success);

    QList<QByteArray> expected = f.expectedFrames();
    QVERIFY(expected.at(69) != expected.at(70) && expected.at(75) != expected.at(74));
    expected.insert(75, expected.at(75));
    expected.insert(69, expected.at(69));
    QCOMPARE(f.device.frames, expected);
    // The value of frame 69 is shown again, not moved on.
    QCOMPARE(f.feedback.values.at(69), 2 * 512 + 5 * 16);
    QCOMPARE(f.feedback.values.at(70), 2 * 512 + 5 * 16);
    QCOMPARE(f.feedback.values.at(71), 2 * 512 + 6 * 16);
}

void TestRightsUpload::timer2ResendsTheFrameByteByByte()
{
    Fixture f;
    bool answer = true;
    f.device.onFrame = [&](int index, const QByteArray &) {
        if (index == 3)
            answer = false; // silent from the 4th frame on, until told otherwise
        return answer ? std::optional<quint8>(170) : std::nullopt;
    };
    QSignalSpy finished(&f.upload, &DeviceOperation::finished);
    QVERIFY(f.upload.start(f.code));
    QTRY_VERIFY_WITH_TIMEOUT(f.device.frames.size() >= 6, 5000);

    const QByteArray frame3 = f.expectedFrames().at(3);
    QCOMPARE(f.device.frames.at(4), frame3);
    QCOMPARE(f.device.frames.at(5), frame3);
    // A resend is 17 writes of one byte.
    QCOMPARE(f.comm2.writeCalls.size() >= 1 + 4 + 17, true);
    for (int i = 1; i <= 17; ++i)
        QCOMPARE(f.comm2.writeCalls.at(f.comm2.writeCalls.size() - i).size(), 1);
    QCOMPARE(f.upload.state(), RightsUpload::State::FrameOutstanding);
    QCOMPARE(f.upload.PosInvio(), 48);

    answer = true;
    f.comm2.feed(QByteArray(1, char(170)));
    QVERIFY(finished.wait(10000));
    QCOMPARE(f.feedback.outcome(), OperationOutcome::Success);
}

// The answer timeout shows its message and stops the resends, but the upload does
// not watch the cancel flag: a reply that comes later carries it on.
void TestRightsUpload::answerTimeoutDoesNotStopALaterUpload()
{
    Fixture f;
    f.upload.setAnswerTimeout(50);
    f.device.onBlock = [](const QByteArray &) { return std::nullopt; };
    QSignalSpy finished(&f.upload, &DeviceOperation::finished);
    QVERIFY(f.upload.start(f.code));

    QTRY_COMPARE_WITH_TIMEOUT(f.feedback.alerts.size(), 1, 5000);
    QCOMPARE(f.feedback.alerts.at(0), f.texts.ErrCod());
    QVERIFY(f.upload.Annullato());
    QVERIFY(f.upload.isRunning());
    QVERIFY(f.link.isBusy());
    QVERIFY(finished.isEmpty());

    f.comm2.feed(QByteArray(1, char(170)));
    QVERIFY(finished.wait(10000));
    QCOMPARE(f.feedback.outcome(), OperationOutcome::Success);
    QCOMPARE(f.device.frames, f.expectedFrames());
}

void TestRightsUpload::silentDeviceIsGivenUp()
{
    Fixture f;
    f.upload.setAnswerTimeout(60);
    f.upload.setGiveUpAfter(300);
    // The device takes a few frames, then says nothing more.
    f.device.onFrame = [](int index, const QByteArray &) {
        return index < 2 ? std::optional<quint8>(170) : std::nullopt;
    };
    QSignalSpy finished(&f.upload, &DeviceOperation::finished);
    QVERIFY(f.upload.start(f.code));
    QVERIFY(finished.wait(10000));

    QCOMPARE(f.feedback.outcome(), OperationOutcome::Silent);
    QVERIFY(f.device.frames.size() > 3); // frame 2 was resent meanwhile
    QCOMPARE(f.feedback.detail(), DeviceMessages::uploadGivenUp(1, ExtraTexts()));
    QVERIFY(!f.comm2.isOpen());
    QVERIFY(!f.feedback.visible);
    QVERIFY(!f.link.isBusy());
    QVERIFY(f.feedback.lines.isEmpty());
    // Nothing goes on after the end: no resend, no second ending.
    const int writes = int(f.comm2.writeCalls.size());
    QVERIFY(!QTest::qWaitFor([&] { return f.comm2.writeCalls.size() != writes; }, 150));
    QCOMPARE(f.feedback.endings.size(), 1);
}

// Replies keep coming, but none takes the frame: the upload moves no further and
// is given up as if the device were silent.
void TestRightsUpload::refusingDeviceIsGivenUp()
{
    Fixture f;
    f.upload.setGiveUpAfter(300);
    f.device.onFrame = [](int index, const QByteArray &) {
        return std::optional<quint8>(index < 5 ? 170 : 165);
    };
    QSignalSpy finished(&f.upload, &DeviceOperation::finished);
    QVERIFY(f.upload.start(f.code));
    QVERIFY(finished.wait(5000));

    QCOMPARE(f.feedback.outcome(), OperationOutcome::Silent);
    QCOMPARE(f.feedback.detail(), DeviceMessages::uploadGivenUp(1, ExtraTexts()));
    QVERIFY(f.device.frames.size() > 7); // frame 5 went again and again meanwhile
    QCOMPARE(f.feedback.values.last(), 5 * 16);
    QVERIFY(!f.comm2.isOpen());
    QVERIFY(!f.link.isBusy());
}

// A byte that waited in the port before the command block went out is not the
// device's go-ahead: nothing is sent until the device answers the block.
void TestRightsUpload::strayByteIsNoGoAhead()
{
    Fixture f;
    f.comm2.waitingAtOpen = QByteArray(1, char(170));
    f.device.onBlock = [](const QByteArray &) { return std::nullopt; };
    QSignalSpy finished(&f.upload, &DeviceOperation::finished);
    QVERIFY(f.upload.start(f.code));
    QVERIFY(!QTest::qWaitFor([&] { return !f.device.frames.isEmpty(); }, 100));
    QCOMPARE(f.upload.state(), RightsUpload::State::WaitingGoAhead);

    f.comm2.feed(QByteArray(1, char(0))); // the device's go-ahead
    QVERIFY(finished.wait(10000));
    QCOMPARE(f.feedback.outcome(), OperationOutcome::Success);
    QCOMPARE(f.device.frames, f.expectedFrames());
}

void TestRightsUpload::wrongImageIsRefused_data()
{
    QTest::addColumn<int>("voce");
    QTest::addColumn<int>("lista");
    QTest::addColumn<QStringList>("numbers"); // rows from 1
    QTest::addColumn<int>("riga"); // the row the message names
    QTest::addColumn<QString>("why");

    QTest::newRow("16 symbols") << 3 << 2 << QStringList { "1", "22", "3", "1234567890123456" } << 4
                                << "more than 15 symbols";
    QTest::newRow("not a dial symbol")
        << 0 << 1 << QStringList { "0", "12D" } << 2 << "other than 0-9";
    QStringList full;
    for (int r = 1; r <= 64; ++r)
        full << QStringLiteral("12345678"); // 9 nibbles each: row 57 passes 512
    QTest::newRow("list too long") << 8 << 1 << full << 57 << "needs 576 digits";
}

void TestRightsUpload::wrongImageIsRefused()
{
    QFETCH(int, voce);
    QFETCH(int, lista);
    QFETCH(QStringList, numbers);
    QFETCH(int, riga);
    QFETCH(QString, why);
    Fixture f;
    for (int r = 0; r < numbers.size(); ++r)
        f.tables.setDirittiUtente(voce, lista, r + 1, numbers.at(r));
    QSignalSpy finished(&f.upload, &DeviceOperation::finished);

    QVERIFY(!f.upload.start(f.code));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(f.feedback.outcome(), OperationOutcome::BadRights);
    // The message names the entry, the list and the row.
    QString text = f.feedback.detail();
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text = text.simplified();
    QVERIFY2(text.contains(QStringLiteral("entry \"%1\" (%2), list %3")
                               .arg(f.tables.NomiUtenti(voce))
                               .arg(voce)
                               .arg(lista)),
        qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("row %1:").arg(riga)), qPrintable(text));
    QVERIFY2(text.contains(why), qPrintable(text));
    QVERIFY(f.comm2.openAttempts.isEmpty());
    QVERIFY(f.comm2.written.isEmpty());
    QCOMPARE(f.feedback.started, 0);
    QVERIFY(!f.link.isBusy());
}

void TestRightsUpload::portThatDoesNotOpen()
{
    Fixture f;
    f.comm2.failOpen = true;
    QSignalSpy finished(&f.upload, &DeviceOperation::finished);
    QVERIFY(!f.upload.start(f.code));
    QCOMPARE(f.feedback.outcome(), OperationOutcome::PortError);
    QCOMPARE(f.feedback.detail(),
        DeviceMessages::portUnavailable(f.texts.MessErrSer(), f.comm2.errorString()));
    QVERIFY(f.comm2.errorString().startsWith("COM"));
    QCOMPARE(f.feedback.endings.size(), 1);
    QVERIFY(!f.feedback.visible);
    QVERIFY(!f.link.isBusy());
    QVERIFY(f.comm2.written.isEmpty());
}

void TestRightsUpload::lineFailureEndsTheUpload()
{
    Fixture f;
    f.device.onFrame = [&](int index, const QByteArray &) {
        if (index == 4)
            QMetaObject::invokeMethod(
                &f.comm2, [&] { f.comm2.injectLineError(QStringLiteral("cable pulled")); },
                Qt::QueuedConnection);
        return index == 4 ? std::nullopt : std::optional<quint8>(170);
    };
    QSignalSpy finished(&f.upload, &DeviceOperation::finished);
    QVERIFY(f.upload.start(f.code));
    QVERIFY(finished.wait(5000));
    QCOMPARE(f.feedback.outcome(), OperationOutcome::LineFailed);
    QCOMPARE(f.feedback.detail(),
        DeviceMessages::lineFailed(QStringLiteral("cable pulled"), ExtraTexts()));
    QVERIFY(!f.link.isBusy());
    QVERIFY(!f.feedback.visible);
}

void TestRightsUpload::onlyOneOperationAtATime()
{
    Fixture f;
    QVERIFY(f.link.begin(OperationName::Download));
    QSignalSpy finished(&f.upload, &DeviceOperation::finished);
    QVERIFY(!f.upload.start(f.code));
    QCOMPARE(f.feedback.outcome(), OperationOutcome::Busy);
    QVERIFY(f.comm2.openAttempts.isEmpty());
    QCOMPARE(f.link.current(), OperationName::Download);
}

QTEST_GUILESS_MAIN(TestRightsUpload)
#include "tst_rightsupload.moc"
