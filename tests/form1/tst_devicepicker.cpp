// The window's device list: choosing a device sets every field it holds and
// the code the system keeps for it; the current fields saved as a device; the
// code remembered only after a command the device accepted.

#include "app/widgets/devicepicker.h"
#include "app/widgets/form1.h"
#include "base/textfile.h"
#include "device/widgets/portselector.h"
#include "support/fakeserialport.h"
#include "support/files.h"
#include "support/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Keeps the codes in memory; answers from the event loop as a real store does.
struct MemoryStore : SecretStore {
    // Points at a map owned by the test, so the codes outlive the store and the window that holds
    // it. A test can put a code in before opening the window and look at the map after a click.
    QMap<QString, QString> *codes;
    bool reachable = true;
    explicit MemoryStore(QMap<QString, QString> *c)
        : codes(c)
    {
    }
    // The lambda copies done and the result, because both parameters are gone when the zero timer
    // fires. The caller gets its answer on a later turn of the event loop, after its own call has
    // returned.
    void answer(Done done, Result r)
    {
        QTimer::singleShot(0, [done, r] { done(r); });
    }
    void read(const QString &device, Done done) override
    {
        if (!reachable)
            return answer(done, { Status::Unavailable, {}, "no bus" });
        // A device without a code is told apart from one whose code is an empty string: the first
        // gives Missing, the second Done.
        answer(done,
            codes->contains(device) ? Result { Status::Done, codes->value(device), {} }
                                    : Result { Status::Missing, {}, {} });
    }
    void write(const QString &device, const QString &secret, Done done) override
    {
        // The map changes at once and only the answer is delayed. A second write for the same
        // device replaces the first code.
        codes->insert(device, secret);
        answer(done, { Status::Done, {}, {} });
    }
    void remove(const QString &device, Done done) override
    {
        codes->remove(device);
        answer(done, { Status::Done, {}, {} });
    }
};

} // namespace

// Each test holds its window in a local variable, so the window is destroyed before the dialogs
// and codes it refers to, which belong to this object.
class TestDevicePicker : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedDialogs m_dialogs;
    QMap<QString, QString> m_codes;

    // Files the window should find, such as Devices.ini, must be written before this call: the
    // tests check the filled list as soon as it returns.
    std::unique_ptr<Form1> open()
    {
        Form1::Environment env;
        env.paths = AppPaths { m_dir->path() };
        env.dialogs = &m_dialogs;
        env.makePort = [](QObject *parent) { return new FakeSerialPort(parent); };
        env.today = [] { return QDate(2024, 6, 15); };
        // Each store made here works on the same m_codes.
        env.makeSecretStore = [this] { return std::make_unique<MemoryStore>(&m_codes); };
        return std::make_unique<Form1>(env);
    }
    QString listPath() const { return m_dir->filePath(QStringLiteral("Devices.ini")); }

private Q_SLOTS:
    // Sends the QStandardPaths lookups to test locations, so that the user's own settings neither
    // affect the tests nor get changed.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("Languages"))));
        QVERIFY(QFile::copy(QStringLiteral(VOCARD_LANGUAGES_DIR "/English.lan"),
            m_dir->filePath(QStringLiteral("Languages/English.lan"))));
        // The port and the number of users given here come back in firstDeviceFromTheSettings() as
        // port=COM3 and users=8.
        QVERIFY(TextFile::writeLinesAtomic(
            m_dir->filePath(QStringLiteral("Vocard.ini")), { "English.lan", "COM3", "8", "256" }));
        // Assigning a fresh value drops queued answers and recorded dialogs while the address
        // handed to the windows stays the same.
        m_dialogs = ScriptedDialogs();
        m_codes.clear();
        FakeSerialPort::resetWorld();
        FakeSerialPort::setExistingPorts({ 3, 5 });
    }

    void choosingADeviceSetsItsFields()
    {
        QVERIFY(writeBytes(listPath(),
            "[Floor "
            "1]\nsite=Milan\nport=COM5\nusers=16\nmodel=1.4\nconfig=0x05\n[Cellar]\nport=COM3\n"));
        m_codes.insert(QStringLiteral("Floor 1"), QStringLiteral("2468"));
        auto w = open();
        const Form1Controls &ui = w->controls();
        // Two devices in the file and the settings' own entry at index 0 make three, so Floor 1 is
        // at index 1.
        QCOMPARE(ui.ScegliDispositivo->count(), 3);
        QCOMPARE(ui.ScegliDispositivo->itemText(1), QStringLiteral("Floor 1 (Milan)"));
        QVERIFY(!ui.RicordaCodice->isEnabled());
        const QString typed = ui.TextPass->text();

        // The fields are checked directly after this call, but the code comes through the store
        // and needs the event loop.
        w->devicePicker().choose(QStringLiteral("Floor 1"));
        QCOMPARE(w->portSelector().selectedPort(), 5);
        QCOMPARE(w->tables().NumUtenti(), quint8(16));
        QCOMPARE(w->params().Modello14, true);
        QCOMPARE(w->params().ByteConfig, quint8(5));
        QCOMPARE(w->archiveSettings().device, QStringLiteral("Floor 1"));
        // Waits while running events, since the store's answer is still queued; a plain comparison
        // here would see the old text.
        QTRY_COMPARE(ui.TextPass->text(), QStringLiteral("2468"));

        // A device whose code is not kept: the box stays as it is.
        w->devicePicker().choose(QStringLiteral("Cellar"));
        QCOMPARE(w->portSelector().selectedPort(), 3);
        // Gives the Missing answer time to arrive. Without the wait the next check would pass
        // before the answer had any chance to change the box.
        QTest::qWait(20);
        QCOMPARE(ui.TextPass->text(), QStringLiteral("2468"));
        // Back to the settings' own device and its name in the archive.
        ui.ScegliDispositivo->setCurrentIndex(0);
        QCOMPARE(w->archiveSettings().device, QStringLiteral("Vocard"));
        QVERIFY(typed.size() == 4);
    }

    void codeRememberedAfterAnAcceptedCommand()
    {
        QVERIFY(writeBytes(listPath(), "[Floor 1]\nport=COM5\n"));
        auto w = open();
        const Form1Controls &ui = w->controls();
        w->devicePicker().commandAccepted(); // the settings' device: nothing to remember
        QVERIFY(!ui.RicordaCodice->isEnabled());
        // Choosing a named device does not enable the button; it takes an accepted command as
        // well, with the code that is in the box at that moment.
        w->devicePicker().choose(QStringLiteral("Floor 1"));
        QVERIFY(!ui.RicordaCodice->isEnabled());
        ui.TextPass->setText(QStringLiteral("1357"));
        w->devicePicker().commandAccepted();
        QVERIFY(ui.RicordaCodice->isEnabled());
        ui.RicordaCodice->click();
        // The log line follows the store's answer, so it has to be waited for.
        QTRY_VERIFY(w->log().text().contains(
            QStringLiteral("The access code of Floor 1 is kept by the system.")));
        QCOMPARE(m_codes.value(QStringLiteral("Floor 1")), QStringLiteral("1357"));
        // The code must be in the store only, not in the readable list of devices.
        QVERIFY(!readBytes(listPath()).contains("1357"));
    }

    // No list: the first device saved is the settings' own, by its name in
    // the archive; the fields of the window go into it.
    void firstDeviceFromTheSettings()
    {
        auto w = open();
        QCOMPARE(w->controls().ScegliDispositivo->count(), 1);
        // Queued before the click, because the name is asked for while click() is still running.
        m_dialogs.inputAnswers.enqueue(QStringLiteral("Vocard"));
        w->controls().SalvaDispositivo->click();
        QCOMPARE(readBytes(listPath()),
            QByteArray("# The devices of this PC (Vocard). The access codes are not here: the "
                       "system keeps them.\n\n[Vocard]\nport=COM3\nusers=8\nmodel=older\n"
                       "config=0x00\n"));
        QCOMPARE(
            w->controls().ScegliDispositivo->currentData().toString(), QStringLiteral("Vocard"));
        // Saved again with other fields: the same device, changed.
        w->controls().ScegliPorta->setCurrentIndex(w->controls().ScegliPorta->findData(5));
        w->controls().SalvaDispositivo->click();
        QVERIFY(readBytes(listPath()).contains("port=COM5\n"));
        // Still one entry after two saves: the second replaced port=COM3 with port=COM5 under the
        // same name.
        QCOMPARE(w->devicePicker().list().entries.size(), 1);
    }
};

// The window is made of widgets and needs a QApplication, which this macro creates when the test
// is built with the widgets module.
QTEST_MAIN(TestDevicePicker)
#include "tst_devicepicker.moc"
