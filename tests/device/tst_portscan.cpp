/*
 * Runs ScansionePorteEsistenti on a fake port and checks the listed ports, the selected index, the
 * attempts made, the yields and the port number left behind. Each test first sets which ports
 * exist in the state shared by the fake ports, then scans and compares.
 */
#include "device/portscan.h"
#include "support/fakeserialport.h"

#include <QtTest>

class TestPortScan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so ports or an inUse set
    // left by one case cannot reach the next.
    void init() { FakeSerialPort::resetWorld(); }

    void listsPortsThatOpen_data();
    void listsPortsThatOpen();
    void allPortsListedButStillProbed();
    void yieldsAfterEveryPortAction();
    void emptyListKeepsPort();
};

using Items = QList<PortListItem>;

static Items items(std::initializer_list<int> numbers)
{
    Items out;
    for (int n : numbers)
        out.append({ QStringLiteral("COM") + QString::number(n), n });
    return out;
}

void TestPortScan::listsPortsThatOpen_data()
{
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("selected");

    // selected is an index into the list, not a port number: with COM3 and COM5 listed, port 5 is
    // at index 1.
    QTest::newRow("previous listed") << 5 << 1;
    QTest::newRow("previous first") << 3 << 0;
    QTest::newRow("previous missing") << 4 << 0;
    QTest::newRow("previous above 16") << 20 << 0;
    QTest::newRow("no previous") << 0 << 0;
}

void TestPortScan::listsPortsThatOpen()
{
    QFETCH(int, previous);
    QFETCH(int, selected);
    FakeSerialPort::setExistingPorts({ 3, 5, 9 });
    FakeSerialPort::world().inUse = { 9 }; // another program holds it
    FakeSerialPort port;

    const PortList list = ScansionePorteEsistenti(port, quint8(previous), false, {});
    QCOMPARE(list.items, items({ 3, 5 }));
    QCOMPARE(list.selected, selected);
    QVERIFY(!port.isOpen());
    // Only the opens that succeed count here: COM9 exists but is held, so COM3 and COM5 make two.
    QCOMPARE(port.opens, 2);
}

void TestPortScan::allPortsListedButStillProbed()
{
    FakeSerialPort::setExistingPorts({ 3 });
    FakeSerialPort port;
    const PortList list = ScansionePorteEsistenti(port, 12, true, {});
    QCOMPARE(list.items.size(), 16);
    for (int n = 1; n <= 16; ++n)
        QCOMPARE(list.items.at(n - 1), (PortListItem { QStringLiteral("COM%1").arg(n), n }));
    // The list starts at COM1, so port 12 is at index 11; it is selected although only COM3
    // exists.
    QCOMPARE(list.selected, 11);
    QCOMPARE(
        port.openAttempts, QList<int>({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }));
    QVERIFY(!port.isOpen());
}

void TestPortScan::yieldsAfterEveryPortAction()
{
    FakeSerialPort::setExistingPorts({ 3, 5 });
    FakeSerialPort port;
    int yields = 0;
    bool openDuringYield = false;
    const PortList list = ScansionePorteEsistenti(port, 5, false, [&] {
        ++yields;
        openDuringYield = openDuringYield || port.isOpen();
    });
    // Port number, close and open for each of the 16, and the close after each listed one.
    QCOMPARE(yields, 16 * 3 + 2);
    QVERIFY(openDuringYield); // the open is yielded on before its close
    QCOMPARE(list.items, items({ 3, 5 }));
}

void TestPortScan::emptyListKeepsPort()
{
    FakeSerialPort::setExistingPorts({});
    FakeSerialPort port;
    port.setCommPort(7);
    const PortList list = ScansionePorteEsistenti(port, 7, false, {});
    QVERIFY(list.items.isEmpty());
    QCOMPARE(list.selected, 0);
    // The scan goes through the port numbers on this same object, so with nothing to select it
    // must put back the 7 it found.
    QCOMPARE(port.commPort(), 7);
}

QTEST_GUILESS_MAIN(TestPortScan)
#include "tst_portscan.moc"
