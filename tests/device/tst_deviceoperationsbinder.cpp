// The window's face of the upload, the clock setting and the register reset, on
// fake ports: the buttons and the port controls while an operation runs, the
// reset's question, the messages (text, title, icon, moment), and a window that
// goes on working after the device was silent once.

#include "base/activitylog.h"
#include "base/texthelpers.h"
#include "device/clocksetting.h"
#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "device/deviceprofile.h"
#include "device/registerreset.h"
#include "device/rightsupload.h"
#include "device/widgets/accesscodebox.h"
#include "device/widgets/deviceoperationsbinder.h"
#include "device/widgets/portselector.h"
#include "fakedevice.h"
#include "lang/extratexts.h"
#include "lang/stringhe.h"
#include "operationwait.h"
#include "params/deviceparams.h"
#include "rights/rightstables.h"
#include "support/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kCode = QStringLiteral("0000");
// Preamble, the four characters of kCode and the command: 21 bytes, to be kept in step with kCode.
constexpr int kBlock = 16 + 4 + 1;

// The window's device controls around one device link.
struct Window {
    Window()
        : link(comm1, comm2, DeviceProfile::builtIn().preamble)
        , device(comm2, kBlock, 17)
    {
        // Must come before scanAtStartUp, which looks for the ports that exist; COM3 is the only
        // one.
        FakeSerialPort::setExistingPorts({ 3 });
        for (QPushButton **b : { &InvNum, &TrasmORA, &PulsAzzReg, &Acquisisci, &AggiornaPorte })
            *b = new QPushButton(&widget);
        Progresso0 = new QProgressBar(&widget);
        ScegliPorta = new QComboBox(&widget);
        UsaTutteLePorte = new QCheckBox(&widget);
        TextPass = new QLineEdit(&widget);
        tables.ImpostaNumUtenti(8, texts);
        // Model 1.4 makes the clock frame 8 bytes long, the size given to the device below.
        params.Modello14 = true;
        ports = new PortSelector(ScegliPorta, UsaTutteLePorte, AggiornaPorte, link, &widget);
        code = new AccessCodeBox(TextPass, new QLabel(&widget), dialogs, &widget);
        TextPass->setText(kCode);
        binder
            = new DeviceOperationsBinder({ InvNum, TrasmORA, PulsAzzReg, Acquisisci, Progresso0 },
                link, tables, texts, params, log, *code, dialogs, &widget);
        ports->scanAtStartUp(3);
        // Short limits let the silent runs end within a fraction of a second, well inside the 5000
        // ms of waitForEnding.
        for (CommandExchange *op : std::initializer_list<CommandExchange *> {
                 &binder->upload(), &binder->clockSetting(), &binder->registerReset() })
            op->setAnswerTimeout(100);
        binder->upload().setResendInterval(30);
        binder->upload().setGiveUpAfter(400);
        // Every operation starts its exchange afresh on the device's side.
        QObject::connect(&link, &DeviceLink::currentChanged, [this](const QString &name) {
            if (name == OperationName::Upload)
                device.restart(17);
            else if (name == OperationName::ClockSetting)
                device.restart(8);
            else if (name == OperationName::RegisterReset)
                device.restart(1000);
        });
    }
    // The binder goes first, while the controls, the link and the tables it was given still exist;
    // the members are destroyed only after this body.
    ~Window() { delete binder; }

    QList<bool> portControls() const
    {
        return { ScegliPorta->isEnabled(), UsaTutteLePorte->isEnabled(),
            AggiornaPorte->isEnabled() };
    }
    QString topLogLine() const
    {
        // The newest entry is the first line of the log. The text after the first "> " is the
        // message, and a later "> " inside it is kept.
        return log.text().section(QStringLiteral("\r\n"), 0, 0).section(QStringLiteral("> "), 1);
    }
    // Clicks the button and waits for the operation's one ending.
    OperationOutcome run(QPushButton *button, DeviceOperation &op)
    {
        // The click may end the operation at once or only after some turns of the event loop;
        // waitForEnding handles both. A reset needs its answer to the question queued beforehand.
        return waitForEnding(op, [button] { button->click(); });
    }

    FakeSerialPort comm1, comm2;
    ScriptedDialogs dialogs;
    DeviceLink link;
    FakeDevice device;
    Stringhe texts;
    RightsTables tables;
    DeviceParams params;
    ActivityLog log;
    QWidget widget;
    // The widget owns the controls, so these pointers are not deleted here.
    QPushButton *InvNum, *TrasmORA, *PulsAzzReg, *Acquisisci, *AggiornaPorte;
    QProgressBar *Progresso0;
    QComboBox *ScegliPorta;
    QCheckBox *UsaTutteLePorte;
    QLineEdit *TextPass;
    PortSelector *ports;
    AccessCodeBox *code;
    DeviceOperationsBinder *binder;
};

} // namespace

class TestDeviceOperationsBinder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { FakeSerialPort::resetWorld(); }

    void portControlsOffDuringAnUpload();
    void nothingStartsDuringAScan();
    void resetAsksFirst();
    void messages_data();
    void messages();
    void workingAfterASilentDevice_data();
    void workingAfterASilentDevice();
};

// Touching the port controls during an upload would close the port under it.
void TestDeviceOperationsBinder::portControlsOffDuringAnUpload()
{
    Window w;
    QCOMPARE(w.portControls(), (QList<bool> { true, true, true }));
    // Filled from inside the exchange, when the device has received a whole frame: index 40 lies
    // well within the 288 frames of this upload.
    QList<bool> during;
    w.device.onFrame = [&](int index, const QByteArray &) {
        if (index == 40)
            during = w.portControls()
                + QList<bool> { w.InvNum->isEnabled(), w.TrasmORA->isEnabled(),
                      w.PulsAzzReg->isEnabled(), w.Acquisisci->isEnabled() };
        return std::optional<quint8>(170);
    };
    QCOMPARE(w.run(w.InvNum, w.binder->upload()), OperationOutcome::Success);
    // First the three port controls, then the four operation buttons.
    QCOMPARE(during, (QList<bool> { false, false, false, false, false, false, false }));
    QCOMPARE(w.portControls(), (QList<bool> { true, true, true }));
    QCOMPARE(w.topLogLine(), w.texts.Finito());
    // The widget is not shown in this test, so isVisible() would be false for a bar left open too;
    // isHidden() tells the state of the bar itself.
    QVERIFY(w.Progresso0->isHidden());
    // Each frame is accepted at the first try, so the count of 288 contains no repeats.
    QCOMPARE(w.device.frames.size(), 9 * 32);
}

// A scan opens and closes MSComm1 port after port: no operation may start then.
void TestDeviceOperationsBinder::nothingStartsDuringAScan()
{
    Window w;
    QList<bool> buttons;
    QSignalSpy finished(&w.binder->upload(), &DeviceOperation::finished);
    // The hook is called during the scan, perhaps many times; the first call records the buttons
    // and tries to start an upload, the later ones return at once.
    w.ports->setYield([&] {
        if (!buttons.isEmpty())
            return;
        buttons = { w.InvNum->isEnabled(), w.TrasmORA->isEnabled(), w.PulsAzzReg->isEnabled(),
            w.Acquisisci->isEnabled() };
        // A disabled button ignores click(), so the handler is called directly to test the
        // operation's own check.
        w.binder->InvNum(); // a click that got through all the same
    });
    // Only attempts made from here on count.
    w.comm2.openAttempts.clear();
    w.AggiornaPorte->click();
    QCOMPARE(buttons, (QList<bool> { false, false, false, false }));
    QCOMPARE(finished.size(), 1);
    // The upload is turned away with Busy instead of being put off until the scan is over.
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::Busy);
    QVERIFY(w.comm2.openAttempts.isEmpty());
    QVERIFY(w.InvNum->isEnabled());
}

void TestDeviceOperationsBinder::resetAsksFirst()
{
    Window w;
    const QString logBefore = w.log.text();
    // The answer has to be queued before the click, because the question is asked while the click
    // is handled.
    w.dialogs.yesNoAnswers.enqueue(false);
    w.PulsAzzReg->click();
    QCOMPARE(w.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown &q = w.dialogs.shown.at(0);
    QCOMPARE(q.kind, QStringLiteral("question"));
    QCOMPARE(q.text, FormattaStringa(w.texts.AvvisoSvuotaReg(), 55));
    QCOMPARE(q.title, w.texts.TitoloAttenz());
    QCOMPARE(q.icon, Dialogs::Icon::Question);
    // After a no, nothing has happened: the port was not opened, no byte was written, the log is
    // unchanged and the link is free.
    QVERIFY(w.comm2.openAttempts.isEmpty());
    QVERIFY(w.comm2.written.isEmpty());
    QCOMPARE(w.log.text(), logBefore);
    QVERIFY(!w.link.isBusy());

    w.dialogs.yesNoAnswers.enqueue(true);
    QCOMPARE(w.run(w.PulsAzzReg, w.binder->registerReset()), OperationOutcome::Success);
    QCOMPARE(w.device.block, GenChiave(2, kCode, DeviceProfile::builtIn().preamble));
    QCOMPARE(w.topLogLine(), w.texts.Finito());
    // The two questions are counted under another kind; a reset that succeeds shows no message
    // box.
    QCOMPARE(w.dialogs.count(QStringLiteral("message")), 0);
}

void TestDeviceOperationsBinder::messages_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    const QString errore = QStringLiteral("Errore");
    QTest::newRow("silent device") << "silent" << errore << int(Dialogs::Icon::Critical);
    // The only row with neither title nor icon.
    QTest::newRow("port does not open") << "no port" << QString() << int(Dialogs::Icon::None);
    QTest::newRow("clock out of range") << "2240" << errore << int(Dialogs::Icon::Exclamation);
    QTest::newRow("line fails") << "line" << errore << int(Dialogs::Icon::Critical);
}

// Each message as the window showed it before: wrapped at 55, its title and icon,
// once, when the operation ends.
void TestDeviceOperationsBinder::messages()
{
    QFETCH(QString, what);
    QFETCH(QString, title);
    QFETCH(int, icon);
    Window w;
    QString text;
    if (what == QLatin1String("silent")) {
        w.device.onBlock = [](const QByteArray &) { return std::nullopt; };
        text = w.texts.ErrCod();
    } else if (what == QLatin1String("no port")) {
        w.comm2.failOpen = true;
        // The text is put together before the click, from the port number that comm2 already has
        // after the scan at start-up.
        text = DeviceMessages::portUnavailable(w.texts.MessErrSer(),
            QStringLiteral("COM%1: cannot open the port").arg(w.comm2.commPort()));
    } else if (what == QLatin1String("2240")) {
        // An invalid QTime becomes midnight in a QDateTime, so only the year is out of range: 2240
        // - 1980 = 260.
        w.binder->clockSetting().setNow([] { return QDateTime(QDate(2240, 1, 1), QTime()); });
        text = DeviceMessages::clockOutOfRange(2240, ExtraTexts());
    } else {
        w.device.onBlock = [&](const QByteArray &) {
            // onBlock runs inside the write of the last block byte. The queued call lets that
            // write return first, and the line then fails from the event loop while the operation
            // waits for its answer.
            QMetaObject::invokeMethod(
                &w.comm2, [&] { w.comm2.injectLineError(QStringLiteral("unplugged")); },
                Qt::QueuedConnection);
            return std::nullopt;
        };
        text = DeviceMessages::lineFailed(QStringLiteral("unplugged"), ExtraTexts());
    }
    QSignalSpy finished(&w.binder->clockSetting(), &DeviceOperation::finished);
    // Stays -1 if the link is not let go at all, so the comparison with 0 proves both the release
    // and the order: first the link is free, then the message appears.
    int shownAtTheEnd = -1; // what was shown when the operation let the link go
    connect(&w.link, &DeviceLink::currentChanged, this, [&](const QString &now) {
        if (now.isEmpty())
            shownAtTheEnd = int(w.dialogs.shown.size());
    });
    w.TrasmORA->click();
    // The clock out of range can end the operation during the click, before there is anything to
    // wait for.
    QVERIFY(!finished.isEmpty() || finished.wait(5000));
    QCOMPARE(shownAtTheEnd, 0);
    QCOMPARE(w.dialogs.shown.size(), 1);
    // The port's message comes wrapped already: MessErrSer at 55, then the port's reason.
    QCOMPARE(w.dialogs.shown.at(0).text,
        what == QLatin1String("no port") ? text : FormattaStringa(text, 55));
    QCOMPARE(w.dialogs.shown.at(0).title, title);
    QCOMPARE(int(w.dialogs.shown.at(0).icon), icon);
    QVERIFY(!w.link.isBusy());
    QVERIFY(!w.comm2.isOpen());
}

void TestDeviceOperationsBinder::workingAfterASilentDevice_data()
{
    QTest::addColumn<QString>("silentFirst");
    QTest::newRow("upload") << OperationName::Upload;
    QTest::newRow("clock setting") << OperationName::ClockSetting;
    QTest::newRow("register reset") << OperationName::RegisterReset;
}

// The answer timeout leaves Annullato set; every operation run afterwards on the
// same window starts clear and succeeds.
void TestDeviceOperationsBinder::workingAfterASilentDevice()
{
    QFETCH(QString, silentFirst);
    Window w;
    bool silent = true;
    w.device.onBlock
        = [&](const QByteArray &) { return silent ? std::nullopt : std::optional<quint8>(170); };
    // Enough for two resets, the silent one and the last one. In the other rows the second answer
    // is left over.
    w.dialogs.yesNoAnswers << true << true;
    QPushButton *button = silentFirst == OperationName::Upload ? w.InvNum
        : silentFirst == OperationName::ClockSetting           ? w.TrasmORA
                                                               : w.PulsAzzReg;
    // Must be the operation behind the button chosen above, since run() waits for the ending of
    // this one.
    CommandExchange &first = silentFirst == OperationName::Upload
        ? static_cast<CommandExchange &>(w.binder->upload())
        : silentFirst == OperationName::ClockSetting
        ? static_cast<CommandExchange &>(w.binder->clockSetting())
        : static_cast<CommandExchange &>(w.binder->registerReset());
    QCOMPARE(w.run(button, first), OperationOutcome::Silent);
    QVERIFY(first.Annullato());
    // A reset shows its question first, which moves the timeout message from index 0 to index 1.
    const int question = silentFirst == OperationName::RegisterReset ? 1 : 0;
    QCOMPARE(w.dialogs.shown.at(question).text, FormattaStringa(w.texts.ErrCod(), 55));
    QCOMPARE(w.dialogs.shown.at(question).title, QStringLiteral("Errore"));
    QCOMPARE(w.dialogs.shown.at(question).icon, Dialogs::Icon::Critical);

    silent = false;
    // The count so far includes the timeout message; the three successful runs must not add to it.
    const int messages = w.dialogs.count(QStringLiteral("message"));
    // The operation that was silent is among these three, so it is run again on the same window
    // and not only the other two.
    QCOMPARE(w.run(w.InvNum, w.binder->upload()), OperationOutcome::Success);
    QCOMPARE(w.topLogLine(), w.texts.Finito());
    QCOMPARE(w.run(w.TrasmORA, w.binder->clockSetting()), OperationOutcome::Success);
    QCOMPARE(w.topLogLine(), w.texts.MessAggOraOK());
    QCOMPARE(w.run(w.PulsAzzReg, w.binder->registerReset()), OperationOutcome::Success);
    QCOMPARE(w.topLogLine(), w.texts.Finito());
    QCOMPARE(w.dialogs.count(QStringLiteral("message")), messages);
}

QTEST_MAIN(TestDeviceOperationsBinder)
#include "tst_deviceoperationsbinder.moc"
