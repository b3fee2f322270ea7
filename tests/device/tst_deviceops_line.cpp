// The window's device operations end to end: Form1 with its own port objects,
// reaching the simulator on a pseudo-terminal as COM5.

#include "app/widgets/form1.h"
#include "base/texthelpers.h"
#include "device/clocksetting.h"
#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "device/registerreset.h"
#include "device/rightsupload.h"
#include "device/serialport.h"
#include "device/widgets/deviceoperationsbinder.h"
#include "device/widgets/portselector.h"
#include "operationwait.h"
#include "simapp.h"
#include "support/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

class TestDeviceOpsLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void upload_data();
    void upload();
    void uploadToASilentDevice_data();
    void uploadToASilentDevice();
    void clockFrame_data();
    void clockFrame();
    void reset_data();
    void reset();
    void wrongAccessCode();
    void portInUse();
    void downloadKeepsItsButton();

private:
    bool start(
        const SimulatorConfig &config, int users = 8, bool model14 = false, quint8 configByte = 0)
    {
        app = std::make_unique<SimApp>();
        if (!app->create(config, users, model14, configByte))
            return false;
        Form1::Environment env;
        env.paths = AppPaths { app->appDir() };
        env.dialogs = &dialogs;
        form = std::make_unique<Form1>(env);
        DeviceOperationsBinder &ops = form->deviceOperations();
        ops.upload().setResendInterval(100);
        for (CommandExchange *op : std::initializer_list<CommandExchange *> {
                 &ops.upload(), &ops.clockSetting(), &ops.registerReset() })
            op->setAnswerTimeout(400);
        ops.upload().setGiveUpAfter(1000);
        return form->portSelector().selectedPort() == SimApp::Com;
    }
    const Form1Controls &ui() const { return form->controls(); }
    QString topLogLine() const { return form->log().text().section(QStringLiteral("\r\n"), 0, 0); }
    // The four buttons enabled, in the order InvNum, TrasmORA, PulsAzzReg, Acquisisci.
    QList<bool> buttons() const
    {
        return { ui().InvNum->isEnabled(), ui().TrasmORA->isEnabled(), ui().PulsAzzReg->isEnabled(),
            ui().Acquisisci->isEnabled() };
    }
    // Clicks the button and waits for the operation's one ending.
    OperationOutcome run(QPushButton *button, DeviceOperation &op)
    {
        return waitForEnding(
            op, [button] { button->click(); }, 30000);
    }
    bool idleAndClosed() const
    {
        return !form->deviceLink().isBusy() && !form->MSComm1().isOpen()
            && !form->MSComm2().isOpen() && buttons() == QList<bool> { true, true, true, true };
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<SimApp> app;
    std::unique_ptr<Form1> form;
};

void TestDeviceOpsLine::cleanup()
{
    form.reset();
    app.reset();
    dialogs = ScriptedDialogs();
}

void TestDeviceOpsLine::upload_data()
{
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("refuseEvery");
    QTest::newRow("8 users") << 8 << 0;
    QTest::newRow("16 users, every 7th frame refused once") << 16 << 7;
    QTest::newRow("32 users, every 3rd frame refused once") << 32 << 3;
}

// The device holds exactly the images CreaTabUte builds.
void TestDeviceOpsLine::upload()
{
    QFETCH(int, users);
    QFETCH(int, refuseEvery);
    SimulatorConfig config;
    config.users = users;
    config.refuseEvery = refuseEvery;
    QVERIFY(start(config, users));

    RightsTables &tables = form->tables();
    QCOMPARE(int(tables.NumUtenti()), users);
    for (int v = 0; v < tables.NumVoci(); ++v)
        for (int r = 1; r <= 40; r += 3) {
            tables.setDirittiUtente(1, r, v, QString::number(v * 1000 + r * 37));
            tables.setDirittiUtente(2, r + 1, v, QStringLiteral("*%1#").arg(r + v));
        }

    QList<bool> during;
    bool barShown = false;
    connect(app->sim.get(), &VocardSimulator::commandAccepted, this, [&] {
        // The buttons, then the port controls, which would close the port.
        during = buttons() << ui().ScegliPorta->isEnabled() << ui().UsaTutteLePorte->isEnabled()
                           << ui().AggiornaPorte->isEnabled();
        barShown = !ui().Progresso0->isHidden();
    });
    QCOMPARE(run(ui().InvNum, form->deviceOperations().upload()), OperationOutcome::Success);
    QCOMPARE(during, (QList<bool> { false, false, false, false, false, false, false }));
    QVERIFY(barShown);
    QCOMPARE(ui().Progresso0->maximum(), (users + 1) * 512);
    QVERIFY(ui().Progresso0->isHidden());
    QByteArray expected;
    for (int v = 0; v < tables.NumVoci(); ++v)
        expected += tables.TabUte(v);
    QCOMPARE(app->sim->images(), expected);
    QCOMPARE(app->sim->completed(VocardSimulator::Upload), 1);
    QCOMPARE(topLogLine().section(QStringLiteral("> "), 1), form->stringhe().Finito());
    QVERIFY(idleAndClosed());
    QVERIFY(dialogs.shown.isEmpty());
}

void TestDeviceOpsLine::uploadToASilentDevice_data()
{
    QTest::addColumn<int>("silentAfter"); // -1: silent from the start
    QTest::newRow("never answers") << -1;
    QTest::newRow("stops after 10 frames") << 10;
}

// The answer timeout's message, then the give-up: port closed, bar hidden, buttons back.
void TestDeviceOpsLine::uploadToASilentDevice()
{
    QFETCH(int, silentAfter);
    SimulatorConfig config;
    config.silent = silentAfter < 0;
    config.silentAfter = silentAfter;
    QVERIFY(start(config));
    QCOMPARE(run(ui().InvNum, form->deviceOperations().upload()), OperationOutcome::Silent);
    QCOMPARE(dialogs.shown.last().text, FormattaStringa(DeviceMessages::uploadGivenUp(1), 55));
    if (silentAfter < 0) {
        QCOMPARE(dialogs.shown.size(), 2);
        QCOMPARE(dialogs.shown.first().text, FormattaStringa(form->stringhe().ErrCod(), 55));
    } else {
        // Frame 10 went again with every Timer2 tick while the device said nothing.
        QVERIFY(app->sim->bytesHandled() > app->sim->blockLength() + 12 * 17);
    }
    QVERIFY(ui().Progresso0->isHidden());
    QVERIFY(idleAndClosed());
}

void TestDeviceOpsLine::clockFrame_data()
{
    QTest::addColumn<bool>("model14");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("model 1.4") << true << bytes({ 29, 1, 7, 10, 55, 30, 0x81, 0xB9 });
    QTest::newRow("older model") << false << bytes({ 29, 1, 7, 10, 55, 30, 0x38 });
}

// The model and the configuration byte come from the parameters tab.
void TestDeviceOpsLine::clockFrame()
{
    QFETCH(bool, model14);
    QFETCH(QByteArray, frame);
    SimulatorConfig config;
    config.model14 = model14;
    QVERIFY(start(config, 8, model14, 0x81));
    QCOMPARE(form->params().Modello14, model14);
    form->deviceOperations().clockSetting().setNow(
        [] { return QDateTime(QDate(2009, 12, 25), QTime(14, 5, 30)); });

    QCOMPARE(
        run(ui().TrasmORA, form->deviceOperations().clockSetting()), OperationOutcome::Success);
    QCOMPARE(app->sim->clockFrame(), frame);
    QCOMPARE(topLogLine().section(QStringLiteral("> "), 1), form->stringhe().MessAggOraOK());
    QVERIFY(idleAndClosed());
    QVERIFY(dialogs.shown.isEmpty());
}

void TestDeviceOpsLine::reset_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void TestDeviceOpsLine::reset()
{
    QFETCH(bool, yes);
    QVERIFY(start(SimulatorConfig()));
    const QString logBefore = form->log().text();
    dialogs.yesNoAnswers.enqueue(yes);
    if (yes)
        QCOMPARE(run(ui().PulsAzzReg, form->deviceOperations().registerReset()),
            OperationOutcome::Success);
    else
        ui().PulsAzzReg->click();

    QCOMPARE(dialogs.count(QStringLiteral("question")), 1);
    QCOMPARE(app->sim->resets(), yes ? 1 : 0);
    if (yes) {
        QCOMPARE(topLogLine().section(QStringLiteral("> "), 1), form->stringhe().Finito());
    } else {
        QCOMPARE(form->log().text(), logBefore);
        QVERIFY(!QTest::qWaitFor([&] { return app->sim->bytesHandled() > 0; }, 100));
    }
    QVERIFY(idleAndClosed());
}

void TestDeviceOpsLine::wrongAccessCode()
{
    QVERIFY(start(SimulatorConfig())); // the device's code is the profile's 0000
    ui().TextPass->setText(QStringLiteral("1234"));
    QCOMPARE(run(ui().TrasmORA, form->deviceOperations().clockSetting()), OperationOutcome::Silent);

    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown.at(0).text, FormattaStringa(form->stringhe().ErrCod(), 55));
    QCOMPARE(dialogs.shown.at(0).title, QStringLiteral("Errore"));
    QTRY_COMPARE(app->sim->ignoredBlocks(), 1);
    QVERIFY(app->sim->clockFrame().isEmpty());
    QVERIFY(idleAndClosed());
}

// Another program holds the port: every operation says so and ends.
void TestDeviceOpsLine::portInUse()
{
    QVERIFY(start(SimulatorConfig()));
    QSerialPort other(app->slavePath());
    QVERIFY(other.open(QIODevice::ReadWrite));
    const QString expected = FormattaStringa(form->stringhe().MessErrSer(), 55);

    DeviceOperationsBinder &ops = form->deviceOperations();
    QCOMPARE(run(ui().TrasmORA, ops.clockSetting()), OperationOutcome::PortError);
    dialogs.yesNoAnswers.enqueue(true);
    QCOMPARE(run(ui().PulsAzzReg, ops.registerReset()), OperationOutcome::PortError);
    QCOMPARE(run(ui().InvNum, ops.upload()), OperationOutcome::PortError);

    QCOMPARE(dialogs.count(QStringLiteral("message")), 3);
    for (const ScriptedDialogs::Shown &s : dialogs.shown)
        if (s.kind == QLatin1String("message"))
            QCOMPARE(s.text, expected);
    QVERIFY(ui().Progresso0->isHidden());
    QVERIFY(idleAndClosed());
    QCOMPARE(app->sim->bytesHandled(), 0);
}

void TestDeviceOpsLine::downloadKeepsItsButton()
{
    QVERIFY(start(SimulatorConfig()));
    QVERIFY(form->deviceLink().begin(OperationName::Download));
    QCOMPARE(buttons(), (QList<bool> { false, false, false, true }));
    form->deviceLink().end(OperationName::Download);
    QCOMPARE(buttons(), (QList<bool> { true, true, true, true }));
}

QTEST_MAIN(TestDeviceOpsLine)
#include "tst_deviceops_line.moc"
