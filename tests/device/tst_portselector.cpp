/*
 * Drives PortSelector through real widgets, with two fake ports behind a DeviceLink, and checks
 * that the list, the selection and both port numbers stay in step. A scan runs inside the call or
 * click that starts it, and the yield callback lets a test look or click in the middle of it. The
 * link is the shared lock: a scan holds it against operations, and a running operation switches
 * the port controls off. The last test checks the port error message by itself.
 */
#include "base/texthelpers.h"
#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "device/deviceprofile.h"
#include "device/widgets/porterror.h"
#include "device/widgets/portselector.h"
#include "support/fakeserialport.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>
#include <memory>

class TestPortSelector : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void portErrorMessage();
    void init();
    void cleanup();

    void startUpSelectsPreviousPort();
    void startUpFallsBackToFirst_data();
    void startUpFallsBackToFirst();
    void listDisabledDuringScan();
    void selectionGivesBothObjectsThePort();
    void useAllListsEverything();
    void refreshSkipsPortInUse();
    void emptyListKeepsBothPorts();
    void clickDuringScanRescansAfterIt();
    void operationLocksThePortControls();
    void noOperationStartsDuringAScan();

private:
    QStringList listTexts() const;

    // Parent of the three widgets below, which are plain pointers because the window deletes them.
    std::unique_ptr<QWidget> m_window;
    QComboBox *m_list = nullptr;
    QCheckBox *m_useAll = nullptr;
    QPushButton *m_refresh = nullptr;
    std::unique_ptr<FakeSerialPort> m_comm1, m_comm2;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<DeviceLink> m_link;
    std::unique_ptr<PortSelector> m_selector;
};

// The order matters: the link is built on the two ports, and the selector on the link and the
// widgets, so each must exist before the next. No scan has run yet; tests start one with
// scanAtStartUp.
void TestPortSelector::init()
{
    FakeSerialPort::resetWorld();
    FakeSerialPort::setExistingPorts({ 3, 5 });
    m_window = std::make_unique<QWidget>();
    m_list = new QComboBox(m_window.get());
    m_useAll = new QCheckBox(m_window.get());
    m_refresh = new QPushButton(m_window.get());
    m_comm1 = std::make_unique<FakeSerialPort>();
    m_comm2 = std::make_unique<FakeSerialPort>();
    m_link = std::make_unique<DeviceLink>(*m_comm1, *m_comm2, DeviceProfile::builtIn().preamble);
    m_selector = std::make_unique<PortSelector>(m_list, m_useAll, m_refresh, *m_link);
}

// Takes things down in the reverse order of init, so the selector and the link go before the ports
// and widgets they were given.
void TestPortSelector::cleanup()
{
    m_selector.reset();
    m_link.reset();
    m_comm1.reset();
    m_comm2.reset();
    m_window.reset();
}

QStringList TestPortSelector::listTexts() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i) {
        out.append(m_list->itemText(i));
        // mid(3) drops "COM", so "COM5" must carry 5 as its item data. A mismatch adds an extra
        // entry, which makes the caller's comparison of the whole list fail.
        if (m_list->itemData(i).toInt() != m_list->itemText(i).mid(3).toInt())
            out.append(QStringLiteral("<bad data>"));
    }
    return out;
}

void TestPortSelector::startUpSelectsPreviousPort()
{
    m_selector->scanAtStartUp(5);
    QCOMPARE(listTexts(), QStringList({ "COM3", "COM5" }));
    QCOMPARE(m_list->currentText(), QStringLiteral("COM5"));
    QCOMPARE(m_selector->selectedPort(), 5);
    QCOMPARE(m_comm1->commPort(), 5);
    QCOMPARE(m_comm2->commPort(), 5);
    QVERIFY(m_list->isEnabled());
    QVERIFY(m_refresh->isEnabled());
    QVERIFY(!m_comm1->isOpen());
}

void TestPortSelector::startUpFallsBackToFirst_data()
{
    QTest::addColumn<int>("previous");
    QTest::newRow("missing") << 4;
    QTest::newRow("above 16") << 20;
    QTest::newRow("32") << 32;
    QTest::newRow("negative") << -5;
    QTest::newRow("beyond a byte") << 261; // would wrap to 5 as a byte
}

void TestPortSelector::startUpFallsBackToFirst()
{
    QFETCH(int, previous);
    m_selector->scanAtStartUp(previous);
    QCOMPARE(listTexts(), QStringList({ "COM3", "COM5" }));
    // None of the previous numbers is in the list, so each row ends on COM3, and both ports must
    // follow.
    QCOMPARE(m_list->currentIndex(), 0);
    QCOMPARE(m_comm1->commPort(), 3);
    QCOMPARE(m_comm2->commPort(), 3);
}

void TestPortSelector::listDisabledDuringScan()
{
    int yields = 0;
    bool enabledDuringScan = false;
    m_selector->setYield([&] {
        ++yields;
        enabledDuringScan = enabledDuringScan || m_list->isEnabled();
    });
    m_selector->scanAtStartUp(3);
    // Without at least one yield the next check would pass on the initial false and prove nothing.
    QVERIFY(yields > 0);
    QVERIFY(!enabledDuringScan);
    QVERIFY(m_list->isEnabled());
}

void TestPortSelector::selectionGivesBothObjectsThePort()
{
    m_selector->scanAtStartUp(3);
    QVERIFY(m_comm2->open()); // an operation left MSComm2 open
    // Counted after the scan and the open, so a rise comes from the selection alone. MSComm1 is
    // already closed by then, so only its count can show that it was closed again.
    const int closes1 = m_comm1->closes, closes2 = m_comm2->closes;

    m_list->setCurrentIndex(1); // from code, as an operator's choice would
    QVERIFY(!m_comm2->isOpen());
    QVERIFY(m_comm1->closes > closes1);
    QVERIFY(m_comm2->closes > closes2);
    QCOMPARE(m_comm1->commPort(), 5);
    QCOMPARE(m_comm2->commPort(), 5);
    QCOMPARE(m_selector->selectedPort(), 5);
}

void TestPortSelector::useAllListsEverything()
{
    m_selector->scanAtStartUp(5);
    m_useAll->click();
    QVERIFY(m_useAll->isChecked());
    // With all ports listed there is nothing to refresh, so the button stays off until the box is
    // unchecked.
    QVERIFY(!m_refresh->isEnabled());
    QCOMPARE(m_list->count(), 16);
    for (int n = 1; n <= 16; ++n) {
        QCOMPARE(m_list->itemText(n - 1), QStringLiteral("COM%1").arg(n));
        QCOMPARE(m_list->itemData(n - 1).toInt(), n);
    }
    QCOMPARE(m_selector->selectedPort(), 5); // the selected port stays selected

    m_list->setCurrentIndex(11);
    QCOMPARE(m_comm1->commPort(), 12);
    // Unchecking probes again: COM12 does not open, so the first listed is taken.
    m_useAll->click();
    QVERIFY(m_refresh->isEnabled());
    QCOMPARE(listTexts(), QStringList({ "COM3", "COM5" }));
    QCOMPARE(m_selector->selectedPort(), 3);
    QCOMPARE(m_comm2->commPort(), 3);
}

void TestPortSelector::refreshSkipsPortInUse()
{
    m_selector->scanAtStartUp(5);
    FakeSerialPort::world().inUse = { 5 }; // another program took it
    m_refresh->click();
    QCOMPARE(listTexts(), QStringList({ "COM3" }));
    QCOMPARE(m_comm1->commPort(), 3);
    QCOMPARE(m_comm2->commPort(), 3);
}

void TestPortSelector::emptyListKeepsBothPorts()
{
    m_selector->scanAtStartUp(5);
    FakeSerialPort::setExistingPorts({});
    m_refresh->click();
    QCOMPARE(m_list->count(), 0);
    QCOMPARE(m_list->currentIndex(), -1);
    // selectedPort follows the list and drops to 0, while the port objects keep the last number,
    // 5.
    QCOMPARE(m_selector->selectedPort(), 0);
    QCOMPARE(m_comm1->commPort(), 5);
    QCOMPARE(m_comm2->commPort(), 5);

    // The ports come back: with no previous port the first listed is taken.
    FakeSerialPort::setExistingPorts({ 3, 5 });
    m_refresh->click();
    // COM5 is listed again and both ports still hold 5, but the selection was 0 before this scan,
    // so COM3 is taken.
    QCOMPARE(m_selector->selectedPort(), 3);
    QCOMPARE(m_comm1->commPort(), 3);

    // The check box with an empty list.
    FakeSerialPort::setExistingPorts({});
    m_refresh->click();
    m_useAll->click();
    QCOMPARE(m_list->count(), 16);
    // From no selection the first of the 16 is taken, COM1, although no port exists at this point.
    QCOMPARE(m_selector->selectedPort(), 1);
}

void TestPortSelector::clickDuringScanRescansAfterIt()
{
    m_selector->scanAtStartUp(5);
    // Drops the attempts of the start-up scan, so that only those caused by the click below are
    // compared.
    m_comm1->openAttempts.clear();
    bool clicked = false;
    m_selector->setYield([&] {
        // The callback also runs during the second scan; without the flag it would toggle the box
        // and ask for a rescan at each yield.
        if (!clicked) {
            clicked = true;
            m_useAll->click(); // the operator, during the first yield
        }
    });
    m_refresh->click();
    QVERIFY(clicked);
    // Two whole scans, one after the other, the second with all ports listed.
    QList<int> expected;
    for (int pass = 0; pass < 2; ++pass)
        for (int n = 1; n <= 16; ++n)
            expected.append(n);
    // Nothing runs the event loop between the click and this check, so both scans must be over
    // when click() returns. A scan cut short or nested in the other would break the run 1 to 16, 1
    // to 16.
    QCOMPARE(m_comm1->openAttempts, expected);
    QCOMPARE(m_list->count(), 16);
    QVERIFY(!m_selector->isScanning());
    QVERIFY(m_list->isEnabled());
}

// A running operation holds the port: the three controls are off until it ends,
// and a rescan asked for meanwhile does not touch the ports.
void TestPortSelector::operationLocksThePortControls()
{
    m_selector->scanAtStartUp(5);
    QVERIFY(m_link->begin(OperationName::Upload));
    QVERIFY(m_comm2->open());
    QVERIFY(!m_list->isEnabled());
    QVERIFY(!m_useAll->isEnabled());
    QVERIFY(!m_refresh->isEnabled());
    m_comm1->openAttempts.clear();
    // QAbstractButton::click() does nothing on a disabled button, so neither click gets through
    // and the box stays unchecked.
    m_refresh->click();
    m_useAll->click();
    QVERIFY(m_comm1->openAttempts.isEmpty());
    QVERIFY(m_comm2->isOpen());
    QCOMPARE(m_link->current(), OperationName::Upload);

    m_link->end(OperationName::Upload);
    QVERIFY(m_list->isEnabled());
    QVERIFY(m_useAll->isEnabled());
    QVERIFY(m_refresh->isEnabled());

    // Back on, AggiornaPorte still follows the check box.
    m_useAll->click();
    // The end of an operation must not simply enable all three controls: the box is checked now,
    // so the refresh button has to stay off.
    QVERIFY(m_link->begin(OperationName::ClockSetting));
    m_link->end(OperationName::ClockSetting);
    QVERIFY(!m_refresh->isEnabled());
}

// The scan opens and closes MSComm1: it holds the link while it runs.
void TestPortSelector::noOperationStartsDuringAScan()
{
    QStringList holders;
    // Starts true and falls to false for good as soon as one begin succeeds during the scan.
    bool refused = true;
    m_selector->setYield([&] {
        holders << m_link->current();
        refused = refused && !m_link->begin(OperationName::Upload);
    });
    m_selector->scanAtStartUp(5);
    QVERIFY(!holders.isEmpty());
    // Each yield must have seen PortScan as the holder; the check before it rules out an empty
    // list, where 0 would equal 0.
    QCOMPARE(holders.count(OperationName::PortScan), holders.size());
    QVERIFY(refused);
    // The scan must also let go of the link, or no operation could start afterwards.
    QVERIFY(!m_link->isBusy());
}

void TestPortSelector::portErrorMessage()
{
    ScriptedDialogs dialogs;
    const QString text = QStringLiteral(
        "La porta seriale scelta non esiste oppure e' gia' in uso da un altro programma");
    ErrorePortaSer(dialogs, DeviceMessages::portUnavailable(text, QString()));
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown.at(0).kind, QStringLiteral("message"));
    QCOMPARE(dialogs.shown.at(0).text, FormattaStringa(text, 55));
    // The text has 78 characters, more than the 55 passed to FormattaStringa, so the message must
    // contain a line break.
    QVERIFY(dialogs.shown.at(0).text.contains(QStringLiteral("\r\n")));
    QVERIFY(dialogs.shown.at(0).title.isEmpty());
    QCOMPARE(dialogs.shown.at(0).icon, Dialogs::Icon::None);
}

// Widgets need a QApplication, which this macro creates; QTEST_GUILESS_MAIN gives only a
// QCoreApplication.
QTEST_MAIN(TestPortSelector)
#include "tst_portselector.moc"
