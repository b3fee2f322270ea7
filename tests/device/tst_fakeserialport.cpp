/*
 * Checks the scripted serial port on its own: when received fires against the threshold, how a
 * written command gets its delayed answer, and which ports can be opened. Bytes enter through
 * feed, which signals at once, or feedLater, which signals from the event loop. The set of
 * existing ports is shared by all instances.
 */
#include "support/fakeserialport.h"

#include <QSignalSpy>
#include <QtTest>

// The fake every device test scripts the line with must deliver receive events
// as the real port object does.
class TestFakeSerialPort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test, since the ports set in openRules are static and would otherwise carry
    // over.
    void init() { FakeSerialPort::resetWorld(); }

    void receiveEventsFollowThreshold();
    void raisedThresholdAnnouncedFromEventLoop();
    void scriptedDevice();
    void openRules();
};

void TestFakeSerialPort::receiveEventsFollowThreshold()
{
    FakeSerialPort port;
    QVERIFY(port.open());
    QList<QByteArray> frames;
    connect(&port, &SerialPort::received, this, [&] { frames.append(port.read(17)); });

    port.feed(QByteArray(20, 'a')); // no threshold: no event
    QVERIFY(frames.isEmpty());
    port.discardInput();

    port.setReceiveThreshold(17);
    port.feed(QByteArray(16, 'b'));
    QVERIFY(frames.isEmpty());
    // With the 16 bytes already waiting this makes 34 = 2 * 17, so the handler is called twice and
    // leaves nothing.
    port.feed(QByteArray(18, 'b')); // 34 wait: two frames, two events
    QCOMPARE(frames.size(), 2);
    QCOMPARE(port.bytesWaiting(), 0);

    // A receiver that reads nothing gets one event, not a loop.
    QSignalSpy spy(&port, &SerialPort::received);
    disconnect(&port, &SerialPort::received, this, nullptr);
    port.feed(QByteArray(17, 'c'));
    QCOMPARE(spy.count(), 1);
}

void TestFakeSerialPort::raisedThresholdAnnouncedFromEventLoop()
{
    FakeSerialPort port;
    QVERIFY(port.open());
    port.feed(QByteArray(17, 'f'));
    QSignalSpy spy(&port, &SerialPort::received);
    // The 17 bytes are already waiting, yet the setter itself must not signal; the event follows
    // once the loop runs.
    port.setReceiveThreshold(17);
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(1000));
}

void TestFakeSerialPort::scriptedDevice()
{
    FakeSerialPort port;
    QVERIFY(port.setSettings(QStringLiteral("115200,n,8,1")));
    QCOMPARE(port.settings(), QStringLiteral("115200,N,8,1"));
    QVERIFY(!port.setSettings(QStringLiteral("fast")));
    QVERIFY(port.open());
    port.onWrite
        = [](FakeSerialPort &p, const QByteArray &) { p.feedLater(QByteArray(1, char(0xAA))); };
    port.setReceiveThreshold(1);
    QSignalSpy spy(&port, &SerialPort::received);
    QVERIFY(port.write("ab"));
    QVERIFY(port.write("c"));
    QCOMPARE(spy.count(), 0); // the answer comes from the event loop
    QVERIFY(spy.wait(1000));
    QCOMPARE(port.writeCalls, QList<QByteArray>({ "ab", "c" }));
    QCOMPARE(port.written, QByteArray("abc"));

    QSignalSpy errors(&port, &SerialPort::lineError);
    port.injectLineError();
    QCOMPARE(errors.count(), 1);
    QVERIFY(!port.isOpen());
    QVERIFY(!port.write("d"));
}

void TestFakeSerialPort::openRules()
{
    FakeSerialPort::setExistingPorts({ 2 });
    FakeSerialPort a, b;
    a.setCommPort(2);
    b.setCommPort(2);
    QVERIFY(a.open());
    QVERIFY(!b.open()); // in use by a
    a.close();
    QVERIFY(b.open());
    b.close();
    b.setCommPort(3);
    QVERIFY(!b.open()); // does not exist
    b.setCommPort(2);
    b.failOpen = true;
    QVERIFY(!b.open());
    QCOMPARE(b.errorString(), "COM2: " + b.openError);
    // Every try is listed, including those that fail; opens counts only the one that succeeded.
    QCOMPARE(b.openAttempts, QList<int>({ 2, 2, 3, 2 }));
    QCOMPARE(b.opens, 1);
}

QTEST_GUILESS_MAIN(TestFakeSerialPort)
#include "tst_fakeserialport.moc"
