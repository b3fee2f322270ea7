#include "device/platform/lowlatency.h"
#include "device/platform/portlocation.h"
#include "device/qtserialportobject.h"
#include "support/pty.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The port object on a pseudo-terminal reached through ports/COMn in a temporary
// application folder, as the window reaches a USB adapter or the simulator.
class TestSerialPortLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void portLocation();
    void bytesBothWays();
    void writeReachesPeerBeforeEventLoop();
    void lowLatencyRefusalIsIgnored();
    void writeGivesUpWhenLineDoesNotTake();
    void receiveThreshold_data();
    void receiveThreshold();
    void noEventWithoutThreshold();
    void raisedThresholdAnnouncesWaitingFrame();
    void twoFramesInOneChunk();
    void receiverThatReadsNothingIsNotCalledAgain();
    void peerHangUpClosesOnce();
    void secondOpenFails();
    void missingPortFails();

private:
    void link(int number, const QString &target);
    std::unique_ptr<QtSerialPortObject> openPort(int number);

    std::unique_ptr<QTemporaryDir> m_app;
    std::unique_ptr<PtyPeer> m_peer;
};

void TestSerialPortLine::init()
{
    m_app = std::make_unique<QTemporaryDir>();
    QVERIFY(m_app->isValid());
    m_peer = std::make_unique<PtyPeer>();
    QVERIFY(m_peer->isValid());
    link(3, m_peer->slavePath());
}

void TestSerialPortLine::cleanup()
{
    m_peer.reset();
    m_app.reset();
}

void TestSerialPortLine::link(int number, const QString &target)
{
    QDir(m_app->path()).mkpath(QStringLiteral("ports"));
    const QString path = m_app->path() + QStringLiteral("/ports/COM") + QString::number(number);
    QFile::remove(path);
    QVERIFY(QFile::link(target, path));
}

std::unique_ptr<QtSerialPortObject> TestSerialPortLine::openPort(int number)
{
    auto port = std::make_unique<QtSerialPortObject>(AppPaths { m_app->path() });
    port->setCommPort(number);
    if (!port->setSettings(QStringLiteral("115200,N,8,1")) || !port->open())
        return nullptr;
    return port;
}

void TestSerialPortLine::portLocation()
{
    // The user's Vocard folder, where an installed program keeps its links.
    QTemporaryDir config;
    QVERIFY(config.isValid());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCOMPARE(portSystemLocation(3, m_app->path()), m_peer->slavePath());
    // No link: the n-th built-in port.
    QCOMPARE(portSystemLocation(1, m_app->path()), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(portSystemLocation(16, m_app->path()), QStringLiteral("/dev/ttyS15"));
    QCOMPARE(portSystemLocation(3, m_app->path() + QStringLiteral("/elsewhere")),
        QStringLiteral("/dev/ttyS2"));
    QVERIFY(QDir(config.path()).mkpath(QStringLiteral("Vocard/ports")));
    QVERIFY(QFile::link(m_peer->slavePath(), config.filePath(QStringLiteral("Vocard/ports/COM5"))));
    QCOMPARE(
        portSystemLocation(5, m_app->path() + QStringLiteral("/elsewhere")), m_peer->slavePath());
    // A link beside the program comes first.
    link(5, QStringLiteral("/dev/null"));
    QCOMPARE(portSystemLocation(5, m_app->path()), QStringLiteral("/dev/null"));
    qunsetenv("XDG_CONFIG_HOME");
}

void TestSerialPortLine::bytesBothWays()
{
    auto port = openPort(3);
    QVERIFY(port);
    QVERIFY(port->isOpen());
    QCOMPARE(port->commPort(), 3);

    const QByteArray out("\x00\xAA\xFF\x7F\x0D\x0A", 6);
    QVERIFY(port->write(out));
    QCOMPARE(m_peer->receive(out.size()), out);

    const QByteArray in("\xA5\x00\x11\x13\x0D", 5); // XON/XOFF and CR must pass untouched
    QVERIFY(m_peer->send(in));
    QTRY_COMPARE_WITH_TIMEOUT(port->bytesWaiting(), int(in.size()), 2000);
    QCOMPARE(port->read(2), in.left(2));
    QCOMPARE(port->bytesWaiting(), 3);
    QCOMPARE(port->read(), in.mid(2));

    QVERIFY(m_peer->send("xyz"));
    QTRY_COMPARE_WITH_TIMEOUT(port->bytesWaiting(), 3, 2000);
    port->discardInput();
    QCOMPARE(port->bytesWaiting(), 0);

    // Settings that cannot be understood change nothing.
    QVERIFY(!port->setSettings(QStringLiteral("fast")));
    QCOMPARE(port->settings(), QStringLiteral("115200,N,8,1"));

    port->close();
    QVERIFY(!port->isOpen());
    QVERIFY(!m_peer->slaveHeldOpen());
    port->close(); // closing a closed port is harmless
    QVERIFY(!port->write("a"));
}

void TestSerialPortLine::writeReachesPeerBeforeEventLoop()
{
    auto port = openPort(3);
    QVERIFY(port);
    // The device answers each frame and waits for our reply before sending the next:
    // the reply must be on the line when write() returns, not when the event loop
    // next runs. receive() waits in poll(), never in the event loop.
    QVERIFY(port->write(QByteArray(1, char(0xAA))));
    QCOMPARE(m_peer->receive(1, 1000), QByteArray(1, char(0xAA)));
    const QByteArray frame(17, char(0x5A));
    QVERIFY(port->write(frame));
    QCOMPARE(m_peer->receive(17, 1000), frame);
}

// The low-latency request goes to the driver at each open; a pseudo-terminal has
// no such setting, and the port works all the same.
void TestSerialPortLine::lowLatencyRefusalIsIgnored()
{
    QVERIFY(!requestLowLatency(-1));
    auto port = openPort(3);
    QVERIFY(port);
    QVERIFY(!port->lowLatency());
    QVERIFY(port->write("ok"));
    QCOMPARE(m_peer->receive(2, 1000), QByteArray("ok"));
}

void TestSerialPortLine::writeGivesUpWhenLineDoesNotTake()
{
    auto port = openPort(3);
    QVERIFY(port);
    port->setWriteTimeout(50);
    // The peer reads nothing, so the terminal's buffer fills up.
    QVERIFY(!port->write(QByteArray(1 << 20, 'x')));
    QVERIFY2(
        port->errorString().startsWith(QStringLiteral("COM3: ")), qPrintable(port->errorString()));
    // Closed, and named by the path it was given.
    port->close();
    port->setPortPath(QStringLiteral("/dev/ttyVocard"));
    QVERIFY(!port->write("x"));
    QCOMPARE(port->errorString(), QStringLiteral("/dev/ttyVocard: port not open"));
}

void TestSerialPortLine::receiveThreshold_data()
{
    QTest::addColumn<int>("threshold");
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("frame") << 17;
}

void TestSerialPortLine::receiveThreshold()
{
    QFETCH(int, threshold);
    auto port = openPort(3);
    QVERIFY(port);
    QSignalSpy spy(port.get(), &SerialPort::received);
    port->setReceiveThreshold(threshold);
    QCOMPARE(port->receiveThreshold(), threshold);

    const QByteArray frame = QByteArray("0123456789ABCDEFG").left(threshold);
    if (threshold > 1) {
        QVERIFY(m_peer->send(frame.left(threshold - 1)));
        QTRY_COMPARE_WITH_TIMEOUT(port->bytesWaiting(), threshold - 1, 2000);
        QVERIFY(!spy.wait(100));
    }
    QVERIFY(m_peer->send(frame.right(1)));
    QVERIFY(spy.wait(2000));
    QCOMPARE(port->bytesWaiting(), threshold);
    QCOMPARE(port->read(threshold), frame);
}

void TestSerialPortLine::noEventWithoutThreshold()
{
    auto port = openPort(3);
    QVERIFY(port);
    QSignalSpy spy(port.get(), &SerialPort::received);
    QVERIFY(m_peer->send(QByteArray(40, 'a')));
    QTRY_COMPARE_WITH_TIMEOUT(port->bytesWaiting(), 40, 2000);
    QCOMPARE(spy.count(), 0);
}

void TestSerialPortLine::raisedThresholdAnnouncesWaitingFrame()
{
    // The register download reads the 4-byte end address with threshold 4, then sets
    // 17 for the frames; a frame already waiting by then must still be announced.
    auto port = openPort(3);
    QVERIFY(port);
    QList<QByteArray> reads;
    connect(port.get(), &SerialPort::received, this, [&] {
        if (port->receiveThreshold() == 4) {
            reads.append(port->read(4));
            port->setReceiveThreshold(17);
        } else {
            reads.append(port->read(17));
        }
    });
    port->setReceiveThreshold(4);
    const QByteArray frame(17, 'F');
    QVERIFY(m_peer->send(QByteArray("ADDR") + frame));
    QTRY_COMPARE_WITH_TIMEOUT(reads.size(), 2, 2000);
    QCOMPARE(reads.at(0), QByteArray("ADDR"));
    QCOMPARE(reads.at(1), frame);

    // And a frame that waits before the threshold is set at all.
    port->setReceiveThreshold(0);
    QVERIFY(m_peer->send(frame));
    QTRY_COMPARE_WITH_TIMEOUT(port->bytesWaiting(), 17, 2000);
    port->setReceiveThreshold(17);
    QTRY_COMPARE_WITH_TIMEOUT(reads.size(), 3, 2000);
}

void TestSerialPortLine::twoFramesInOneChunk()
{
    auto port = openPort(3);
    QVERIFY(port);
    QList<QByteArray> frames;
    connect(port.get(), &SerialPort::received, this, [&] { frames.append(port->read(17)); });
    port->setReceiveThreshold(17);
    const QByteArray a(17, 'a'), b(17, 'b');
    QVERIFY(m_peer->send(a + b + "c"));
    QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 2, 2000);
    QCOMPARE(frames.at(0), a);
    QCOMPARE(frames.at(1), b);
    QCOMPARE(port->bytesWaiting(), 1);
}

void TestSerialPortLine::receiverThatReadsNothingIsNotCalledAgain()
{
    auto port = openPort(3);
    QVERIFY(port);
    QSignalSpy spy(port.get(), &SerialPort::received);
    port->setReceiveThreshold(1);
    QVERIFY(m_peer->send("ab"));
    QVERIFY(spy.wait(2000));
    QVERIFY(!spy.wait(100));
    QCOMPARE(spy.count(), 1);
    // More bytes: another event.
    QVERIFY(m_peer->send("c"));
    QVERIFY(spy.wait(2000));
}

void TestSerialPortLine::peerHangUpClosesOnce()
{
    auto port = openPort(3);
    QVERIFY(port);
    port->setReceiveThreshold(1);
    QSignalSpy errors(port.get(), &SerialPort::lineError);
    QSignalSpy received(port.get(), &SerialPort::received);
    m_peer->hangUp();
    QVERIFY(m_peer->slaveHeldOpen());
    QVERIFY(errors.wait(2000));
    QVERIFY(!port->isOpen());
    // Really closed: a hung-up terminal left open reports errors on every turn.
    QVERIFY(!m_peer->slaveHeldOpen());
    QVERIFY(!errors.at(0).at(0).toString().isEmpty());
    QVERIFY(!errors.wait(200));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(received.count(), 0);
    QVERIFY(!port->write("x"));
    port->close();
}

void TestSerialPortLine::secondOpenFails()
{
    auto first = openPort(3);
    QVERIFY(first);

    QtSerialPortObject second(AppPaths { m_app->path() });
    second.setCommPort(3);
    QVERIFY(!second.open());
    QVERIFY(!second.isOpen());
    QVERIFY(second.errorString().contains(QStringLiteral("COM3")));

    // The same device under another number is the same port.
    link(4, m_peer->slavePath());
    second.setCommPort(4);
    QVERIFY(!second.open());

    first->close();
    QVERIFY(second.open());
    QVERIFY(second.write("ok"));
    QCOMPARE(m_peer->receive(2), QByteArray("ok"));
}

void TestSerialPortLine::missingPortFails()
{
    link(5, m_app->path() + QStringLiteral("/no-such-device"));
    QtSerialPortObject port(AppPaths { m_app->path() });
    port.setCommPort(5);
    QVERIFY(!port.open());
    QVERIFY(!port.isOpen());
    QVERIFY(port.errorString().contains(QStringLiteral("COM5")));
    QVERIFY(port.errorString().contains(QStringLiteral("no-such-device")));

    // No link and no built-in port of that number.
    port.setCommPort(200);
    QVERIFY(!port.open());
    QVERIFY(port.errorString().startsWith(QStringLiteral("COM200")));
}

QTEST_GUILESS_MAIN(TestSerialPortLine)
#include "tst_serialport_line.moc"
