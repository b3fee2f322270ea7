// The window's device operations end to end: Form1 with its own port objects,
// reaching the simulator on a pseudo-terminal as COM5.

#include "app/widgets/appkeys.h"
#include "app/widgets/form1.h"
#include "archive/callarchive.h"
#include "archive/uploadedrights.h"
#include "base/texthelpers.h"
#include "callrecords.h"
#include "device/clocksetting.h"
#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "device/registerreset.h"
#include "device/rightsupload.h"
#include "device/serialport.h"
#include "device/widgets/deviceoperationsbinder.h"
#include "device/widgets/portselector.h"
#include "lang/extratexts.h"
#include "operationwait.h"
#include "register/registerdownload.h"
#include "register/widgets/registerpanel.h"
#include "rights/rightsfile.h"
#include "simapp.h"
#include "support/scripteddialogs.h"
#include "viewer/viewerkeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Takes ints so that values above 127, such as 0xB9, can stand in a braced list without casts;
// each one is cut down to a single char.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

// Each test calls start(), which builds the simulator's folder and line and then the window on top
// of them, queues the answers for the dialogs it expects, and clicks real buttons. Results are
// then read from three sides: the window, the simulator and the archive on disk.
class TestDeviceOpsLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, failed ones included, so no
    // row sees the window, archive or dialog answers of another.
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
    void clearChoices_data();
    void clearChoices();
    void uploadShowsTheChangesAndIsArchived();
    void uploadNotArchived_data();
    void uploadNotArchived();

private:
    // brokenArchive: Archive.ini names a file that is no database.
    bool start(const SimulatorConfig &config, int users = 8, bool model14 = false,
        quint8 configByte = 0, bool brokenArchive = false)
    {
        // The folder, its Vocard.ini and the port link have to exist before the window, which is
        // given this folder as its application directory.
        app = std::make_unique<SimApp>();
        if (!app->create(config, users, model14, configByte))
            return false;
        // Done before the window is built, so the window never has a working archive location to
        // start from.
        if (brokenArchive && !breakArchive())
            return false;
        Form1::Environment env;
        env.paths = AppPaths { app->appDir() };
        // The window uses this same object, which is why tests can queue answers after start() and
        // why it has to outlive the window.
        env.dialogs = &dialogs;
        form = std::make_unique<Form1>(env);
        DeviceOperationsBinder &ops = form->deviceOperations();
        // The intervals are shortened but keep their order: a resend after 100 ms, the answer
        // timeout at 400 ms, the give-up at 1000 ms. uploadToASilentDevice() needs the timeout's
        // message to come before the give-up.
        ops.upload().setResendInterval(100);
        for (CommandExchange *op : std::initializer_list<CommandExchange *> {
                 &ops.upload(), &ops.clockSetting(), &ops.registerReset() })
            op->setAnswerTimeout(400);
        ops.upload().setGiveUpAfter(1000);
        // Nothing selects the port here: the window must have found COM5 by itself, from
        // Vocard.ini and the linked port. A false result makes the test's QVERIFY fail before any
        // click.
        return form->portSelector().selectedPort() == SimApp::Com;
    }
    const Form1Controls &ui() const { return form->controls(); }
    // The window's log separates entries with CR LF and the tests expect the latest one first. An
    // entry has a lead-in ending in "> ", which callers cut off or skip with endsWith().
    QString topLogLine() const { return form->log().text().section(QStringLiteral("\r\n"), 0, 0); }
    // The four buttons enabled, in the order InvNum, TrasmORA, PulsAzzReg, Acquisisci.
    QList<bool> buttons() const
    {
        return { ui().InvNum->isEnabled(), ui().TrasmORA->isEnabled(), ui().PulsAzzReg->isEnabled(),
            ui().Acquisisci->isEnabled() };
    }
    // Clicks the button and waits for the operation's one ending, and for
    // what the window then writes to the archive off its thread.
    OperationOutcome run(QPushButton *button, DeviceOperation &op)
    {
        // The click happens inside waitForEnding(), after its spy is connected, so an operation
        // that ends during the click itself, as with a port that cannot be opened, is still seen.
        const OperationOutcome outcome = waitForEnding(
            op, [button] { button->click(); }, 30000);
        // Without this wait, a test reading the archive right after the ending could look before
        // the window's writes are in. Running out of time only warns; the outcome is still
        // returned, and the test's own checks decide.
        if (!QTest::qWaitFor([this] { return !form->archiving(); }, 30000))
            qWarning("the archive's writes did not end");
        return outcome;
    }
    bool idleAndClosed() const
    {
        // Both port objects are checked, not just the one in use, and all four buttons must be
        // enabled again. Tests end with this to show that an operation released everything,
        // whatever its outcome.
        return !form->deviceLink().isBusy() && !form->MSComm1().isOpen()
            && !form->MSComm2().isOpen() && buttons() == QList<bool> { true, true, true, true };
    }

    QString archive() const { return CallArchive::defaultLocation(app->appDir()); }
    // The last action of the archive's access log (Other: none).
    AccessEntry::Action lastLogged() const
    {
        // Opens the archive through its own object, so it sees what was really stored and not what
        // the window holds in memory.
        CallArchive calls;
        const std::optional<QList<AccessEntry>> lines
            = calls.open(archive()) ? AccessLog::read(calls) : std::nullopt;
        // Other stands for an archive that does not open, a log that cannot be read and an empty
        // log alike, so a comparison with a real action fails in all three cases.
        return lines && !lines->isEmpty() ? lines->last().action : AccessEntry::Action::Other;
    }
    // The archive's location in Archive.ini: a file that is no database.
    bool breakArchive() const
    {
        // The file is filled with 4096 bytes of 'x' because an empty file would not do: SQLite
        // accepts one as a new, empty database.
        const QString broken = app->appDir() + QStringLiteral("/broken.sqlite");
        QFile f(broken);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(4096, 'x')) != 4096)
            return false;
        ArchiveSettings settings;
        settings.device = CallArchive::defaultDevice();
        settings.location = broken;
        return settings.write(app->appDir());
    }
    QString extra(ExtraTexts::Key key) const
    {
        // Loads the English.lan that SimApp copied and named in Vocard.ini, so expected texts are
        // in the window's own language.
        ExtraTexts texts;
        texts.loadLanguageFile(app->appDir() + QStringLiteral("/Languages/English.lan"));
        return texts.text(key);
    }

    // The declaration order matters: members are destroyed in reverse, so the window goes first,
    // then the simulator's line, then the dialogs the window points to.
    ScriptedDialogs dialogs;
    std::unique_ptr<SimApp> app;
    std::unique_ptr<Form1> form;
};

void TestDeviceOpsLine::cleanup()
{
    // The window goes before the line and folder it works on. The dialogs are replaced last, once
    // nothing uses them, which drops unused answers and the record of what was shown.
    form.reset();
    app.reset();
    dialogs = ScriptedDialogs();
}

void TestDeviceOpsLine::upload_data()
{
    QTest::addColumn<int>("users");
    // 0 means no frame is refused.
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
    // Fills 14 rows of both lists in every entry, with values that depend on entry and row, so a
    // swapped or shifted image would show. Entry 1, r = 4 puts 1148 in row 4 of list 1 and "*5#"
    // in row 5 of list 2.
    for (int v = 0; v < tables.NumVoci(); ++v)
        for (int r = 1; r <= 40; r += 3) {
            tables.setDirittiUtente(v, 1, r, QString::number(v * 1000 + r * 37));
            tables.setDirittiUtente(v, 2, r + 1, QStringLiteral("*%1#").arg(r + v));
        }

    // Stays empty if the simulator never accepts a command, and then the comparison with seven
    // values below fails.
    QList<bool> during;
    bool barShown = false;
    // The simulator's signal comes in the middle of the operation, the moment at which the
    // controls must be locked; after run() returns they are enabled again.
    connect(app->sim.get(), &VocardSimulator::commandAccepted, this, [&] {
        // The buttons, then the port controls, which would close the port.
        during = buttons() << ui().ScegliPorta->isEnabled() << ui().UsaTutteLePorte->isEnabled()
                           << ui().AggiornaPorte->isEnabled();
        // isHidden() tells whether the bar itself was hidden, whatever the state of the window
        // around it; isVisible() would also depend on its parents being shown.
        barShown = !ui().Progresso0->isHidden();
    });
    // Answers the question before the upload: 0 is its first button, send, and 1 is cancel.
    dialogs.choiceAnswers.enqueue(0);
    QCOMPARE(run(ui().InvNum, form->deviceOperations().upload()), OperationOutcome::Success);
    QCOMPARE(during, (QList<bool> { false, false, false, false, false, false, false }));
    QVERIFY(barShown);
    // There is one entry more than there are users, and each image has 512 bytes: 8 users give 9 *
    // 512 = 4608.
    QCOMPARE(ui().Progresso0->maximum(), (users + 1) * 512);
    QVERIFY(ui().Progresso0->isHidden());
    QByteArray expected;
    for (int v = 0; v < tables.NumVoci(); ++v)
        expected += tables.TabUte(v);
    QCOMPARE(app->sim->images(), expected);
    // Refused frames are repeated within the same upload, so even the refusing rows count one
    // completed command.
    QCOMPARE(app->sim->completed(VocardSimulator::Upload), 1);
    QVERIFY(form->log().text().contains(form->stringhe().Finito()));
    QVERIFY(idleAndClosed());
    // Refusals that a repeat cures are not reported to the operator.
    QCOMPARE(dialogs.count(QStringLiteral("message")), 0);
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
    // The row with -1 uses the simulator's silent switch, so not even the command block is
    // answered; the other row takes frames first.
    config.silent = silentAfter < 0;
    config.silentAfter = silentAfter;
    QVERIFY(start(config));
    dialogs.choiceAnswers.enqueue(0);
    QCOMPARE(run(ui().InvNum, form->deviceOperations().upload()), OperationOutcome::Silent);
    QCOMPARE(dialogs.shown.last().text,
        FormattaStringa(DeviceMessages::uploadGivenUp(1, ExtraTexts()), 55));
    if (silentAfter < 0) {
        // Two messages: the answer timeout's and the give-up's. The question before the upload is
        // also recorded, at index 0, so the timeout's message is at index 1.
        QCOMPARE(dialogs.count(QStringLiteral("message")), 2);
        QCOMPARE(dialogs.shown.at(1).text, FormattaStringa(form->stringhe().ErrCod(), 55));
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
    // The last byte is the XOR of those before it: 29, 1, 7, 10, 55 and 30 give 0x38. The model
    // 1.4 frame adds the configuration byte 0x81, and 0x38 ^ 0x81 gives 0xB9.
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
    // Both rows pass 0x81, but SimApp writes it as 129 for model 1.4 and as 129 + 256 = 385 for
    // the older model. The window has to tell the models apart by that number and leave the byte
    // out of the older frame.
    QVERIFY(start(config, 8, model14, 0x81));
    QCOMPARE(form->params().Modello14, model14);
    // A fixed time makes the frame predictable; it has to be set before the click, when the frame
    // is built from the current time.
    form->deviceOperations().clockSetting().setNow(
        [] { return QDateTime(QDate(2009, 12, 25), QTime(14, 5, 30)); });

    QCOMPARE(
        run(ui().TrasmORA, form->deviceOperations().clockSetting()), OperationOutcome::Success);
    QCOMPARE(app->sim->clockFrame(), frame);
    QCOMPARE(topLogLine().section(QStringLiteral("> "), 1), form->stringhe().MessAggOraOK());
    QCOMPARE(lastLogged(), AccessEntry::Action::ClockSet);
    QVERIFY(idleAndClosed());
    // Stricter than counting messages: setting the clock must not ask a question either.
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
    dialogs.choiceAnswers.enqueue(yes ? 1 : 2); // without a download, or cancel
    // Only Yes starts an operation. With No there is no ending to wait for, and run() would sit
    // out its full 30 seconds and return Busy.
    if (yes)
        QCOMPARE(run(ui().PulsAzzReg, form->deviceOperations().registerReset()),
            OperationOutcome::Success);
    else
        ui().PulsAzzReg->click();

    QCOMPARE(dialogs.count(QStringLiteral("choice")), 1);
    QCOMPARE(app->sim->resets(), yes ? 1 : 0);
    if (yes) {
        QCOMPARE(topLogLine().section(QStringLiteral("> "), 1), form->stringhe().Finito());
        QCOMPARE(lastLogged(), AccessEntry::Action::RegisterClear);
    } else {
        QCOMPARE(form->log().text(), logBefore);
        // Waiting keeps the event loop running, so bytes sent by mistake would have time to reach
        // the simulator, which lives in this same process.
        QVERIFY(!QTest::qWaitFor([&] { return app->sim->bytesHandled() > 0; }, 100));
    }
    QVERIFY(idleAndClosed());
}

void TestDeviceOpsLine::wrongAccessCode()
{
    QVERIFY(start(SimulatorConfig())); // the device's code is the profile's 0000
    ui().TextPass->setText(QStringLiteral("1234"));
    // The device does not refuse a wrong code, it ignores the block, so the window can only see a
    // silence that the answer timeout ends.
    QCOMPARE(run(ui().TrasmORA, form->deviceOperations().clockSetting()), OperationOutcome::Silent);

    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown.at(0).text, FormattaStringa(form->stringhe().ErrCod(), 55));
    QCOMPARE(dialogs.shown.at(0).title, QStringLiteral("Errore"));
    // Retried because the simulator shares this event loop and may count the block a little later
    // than the window ends its operation.
    QTRY_COMPARE(app->sim->ignoredBlocks(), 1);
    QVERIFY(app->sim->clockFrame().isEmpty());
    QVERIFY(idleAndClosed());
}

// Another program holds the port: every operation says so and ends.
void TestDeviceOpsLine::portInUse()
{
    QVERIFY(start(SimulatorConfig()));
    // Opens the terminal behind the COM5 link directly. QSerialPort holds a port exclusively, so
    // the window's attempts fail for as long as this object is in scope.
    QSerialPort other(app->slavePath());
    QVERIFY(other.open(QIODevice::ReadWrite));
    const QString expected = FormattaStringa(form->stringhe().MessErrSer(), 55);

    DeviceOperationsBinder &ops = form->deviceOperations();
    QCOMPARE(run(ui().TrasmORA, ops.clockSetting()), OperationOutcome::PortError);
    // Used up in this order: 1 by the clear question, 0 by the upload question. Setting the clock
    // asks nothing and takes no answer.
    dialogs.choiceAnswers << 1 << 0; // clear without a download; upload
    QCOMPARE(run(ui().PulsAzzReg, ops.registerReset()), OperationOutcome::PortError);
    QCOMPARE(run(ui().InvNum, ops.upload()), OperationOutcome::PortError);

    QCOMPARE(dialogs.count(QStringLiteral("message")), 3);
    // The record also holds the two questions, so only entries of kind "message" are compared.
    for (const ScriptedDialogs::Shown &s : dialogs.shown)
        if (s.kind == QLatin1String("message")) {
            // MessErrSer, then the port's reason, naming it.
            QVERIFY2(s.text.simplified().startsWith(expected.simplified()), qPrintable(s.text));
            // The text must give both the port's name and, after the bracket, the start of a
            // device path, as in "COM5 (/".
            QVERIFY2(s.text.contains(QRegularExpression("COM[0-9]+ \\(/")), qPrintable(s.text));
        }
    QVERIFY(ui().Progresso0->isHidden());
    QVERIFY(idleAndClosed());
    QCOMPARE(app->sim->bytesHandled(), 0);
}

void TestDeviceOpsLine::downloadKeepsItsButton()
{
    QVERIFY(start(SimulatorConfig()));
    // Takes the link directly, without running a download, to show that the buttons follow the
    // link's state: all are disabled except Acquisisci, the download's own.
    QVERIFY(form->deviceLink().begin(OperationName::Download));
    QCOMPARE(buttons(), (QList<bool> { false, false, false, true }));
    form->deviceLink().end(OperationName::Download);
    QCOMPARE(buttons(), (QList<bool> { true, true, true, true }));
}

void TestDeviceOpsLine::clearChoices_data()
{
    QTest::addColumn<int>("choice"); // -1: Escape
    QTest::addColumn<bool>("exportChosen");
    // Typed in as the access code; empty keeps the one the window already has, which the simulator
    // accepts.
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("brokenArchive");
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<int>("why"); // ExtraTexts key of the message, -1 none
    // The keys travel as int so that one column can also hold -1 for rows that expect no message.
    const int acq = int(AppKey::MessNonSvuotatoAcq);
    const int arch = int(AppKey::MessNonSvuotatoArch);
    QTest::newRow("download, archive, then clear") << 0 << true << QString() << false << true << -1;
    QTest::newRow("download fails") << 0 << true << QStringLiteral("97") << false << false << acq;
    QTest::newRow("archive fails") << 0 << true << QString() << true << false << arch;
    QTest::newRow("export dialog cancelled") << 0 << false << QString() << false << false << -1;
    QTest::newRow("clear without a download") << 1 << false << QString() << false << true << -1;
    QTest::newRow("cancel") << 2 << false << QString() << false << false << -1;
    QTest::newRow("escape") << -1 << false << QString() << false << false << -1;
}

// Clear offers the download first: the register is cleared only after a
// download that completed and is in the archive, or when the operator says so.
void TestDeviceOpsLine::clearChoices()
{
    QFETCH(int, choice);
    QFETCH(bool, exportChosen);
    QFETCH(QString, code);
    QFETCH(bool, brokenArchive);
    QFETCH(bool, cleared);
    QFETCH(int, why);
    SimulatorConfig config;
    config.records = CallRecords::generate(6, config.users, QDate::currentDate().addDays(-3), 4);
    QVERIFY(start(config, 8, false, 0, brokenArchive));
    // The download is not among the operations start() speeds up, so its waits are shortened here;
    // otherwise the failing row would take the normal times.
    RegisterDownload &download = form->registerPanel().download();
    download.setReplyRepeat(300);
    download.setAnswerTimeout(400);
    download.setRecordDeadline(3000);
    if (!code.isEmpty())
        ui().TextPass->setText(code);
    const QString exportPath = app->appDir() + QStringLiteral("/calls.txt");
    dialogs.choiceAnswers.enqueue(choice);
    // The cancelled row queues no path and relies on an unanswered file dialog counting as
    // cancelled.
    if (exportChosen)
        dialogs.fileAnswers.enqueue(exportPath);
    // run() does not fit here, since one click can lead to two operations, a download and then the
    // clearing. Both spies are set before the click, and an ending that came during it is accepted
    // before waiting for one.
    QSignalSpy downloaded(&download, &DeviceOperation::finished);
    QSignalSpy reset(&form->deviceOperations().registerReset(), &DeviceOperation::finished);
    ui().PulsAzzReg->click();
    if (exportChosen)
        QVERIFY(!downloaded.isEmpty() || downloaded.wait(30000));
    if (cleared)
        QVERIFY(!reset.isEmpty() || reset.wait(10000));
    else
        QVERIFY(!QTest::qWaitFor([&] { return !reset.isEmpty(); }, 200));

    QCOMPARE(dialogs.count(QStringLiteral("choice")), 1);
    const ScriptedDialogs::Shown &question = dialogs.shown.first();
    QCOMPARE(question.choices,
        (QStringList { extra(AppKey::PulsAcquisisciSvuota), extra(AppKey::PulsSvuotaSenza),
            extra(ViewerKey::PulsAnnulla) }));
    QCOMPARE(question.defaultChoice, 0);
    QCOMPARE(dialogs.count(QStringLiteral("save")), choice == 0 ? 1 : 0);
    // Also 1 in the row whose archive fails: the download itself completed, yet the register must
    // keep its 6 records because they were not archived.
    QCOMPARE(
        app->sim->completed(VocardSimulator::Download), exportChosen && code.isEmpty() ? 1 : 0);
    QCOMPARE(app->sim->resets(), cleared ? 1 : 0);
    QCOMPARE(app->sim->records().size(), cleared ? 0 : 6);
    if (exportChosen && code.isEmpty())
        QVERIFY(QFileInfo::exists(exportPath)); // written as by Acquisisci
    CallArchive calls;
    // Calls get into the archive only through the download, so clearing without one leaves 0 of
    // them there although the register is emptied. The broken archive cannot be counted and is
    // left out.
    if (!brokenArchive && calls.open(archive()))
        QCOMPARE(calls.callCount(), choice == 0 && cleared ? 6 : 0);
    if (why >= 0) {
        QCOMPARE(dialogs.shown.last().kind, QStringLiteral("message"));
        // simplified() on both sides evens out the line breaks that the dialog's wrapping puts in.
        QCOMPARE(dialogs.shown.last().text.simplified(), extra(AppKey(why)).simplified());
    }
    // The spies report the endings only; the window may still be closing up, so this is retried
    // rather than checked once.
    QTRY_VERIFY_WITH_TIMEOUT(idleAndClosed(), 5000);
}

// The question before an upload shows what it changes against the last set
// uploaded to the device; a set the device took is archived with its names, and
// a rights file loaded names the entries in the archive at once.
void TestDeviceOpsLine::uploadShowsTheChangesAndIsArchived()
{
    QVERIFY(start(SimulatorConfig()));
    RightsTables &tables = form->tables();
    tables.setDirittiUtente(2, 1, 1, QStringLiteral("0039"));
    tables.setNomeUtente(2, QStringLiteral("Rossi"));
    // Taken before the upload as the reference: the archive must hold this text after it, and
    // still hold it after the cancelled upload and the loaded file.
    const QString first = UploadedRights::fileText(tables);

    dialogs.choiceAnswers.enqueue(0);
    QCOMPARE(run(ui().InvNum, form->deviceOperations().upload()), OperationOutcome::Success);
    QCOMPARE(dialogs.count(QStringLiteral("choice")), 1);
    QCOMPARE(dialogs.shown.first().choices,
        (QStringList { extra(AppKey::PulsInvia), extra(ViewerKey::PulsAnnulla) }));
    QVERIFY2(dialogs.shown.first().text.contains(QStringLiteral("No earlier upload to Vocard.")),
        qPrintable(dialogs.shown.first().text));
    QVERIFY(topLogLine().endsWith(QStringLiteral("Rights archived for Vocard.")));
    {
        // The block ends this object's use of the archive before the window works on it again.
        CallArchive calls;
        QVERIFY(calls.open(archive()));
        QCOMPARE(calls.lastRightsSet(CallArchive::defaultDevice())->content, first);
        QCOMPARE(calls.entryNames(CallArchive::defaultDevice()).value(2), QStringLiteral("Rossi"));
    }
    QCOMPARE(lastLogged(), AccessEntry::Action::RightsUpload);

    // Cancelled: the changes were shown, nothing is sent or archived.
    tables.setDirittiUtente(2, 1, 1, QStringLiteral("0049"));
    // The first upload already moved bytes, so silence is measured from this count and not from 0.
    const qint64 heard = app->sim->bytesHandled();
    dialogs.choiceAnswers.enqueue(1);
    ui().InvNum->click();
    QCOMPARE(dialogs.count(QStringLiteral("choice")), 2);
    const QString shown = dialogs.shown.last().text;
    QVERIFY2(shown.contains(QStringLiteral("Changes against the last upload to Vocard (")),
        qPrintable(shown));
    // What changes, as a table: the entry, the list, the numbers added and removed.
    const Dialogs::Table &table = dialogs.shown.last().table;
    QCOMPARE(table.headings.size(), 4);
    // One row only: entry 2's prefixes are all that differs from the uploaded set, with 0049 added
    // and 0039 removed. The name Rossi was uploaded too, so it is no change.
    QCOMPARE(table.rows,
        (QList<QStringList> { { QStringLiteral("User 2 (Rossi)"), QStringLiteral("prefixes"),
            QStringLiteral("0049"), QStringLiteral("0039") } }));
    QCOMPARE(dialogs.shown.last().defaultChoice, 0);
    QVERIFY(!QTest::qWaitFor([&] { return app->sim->bytesHandled() > heard; }, 200));
    QCOMPARE(app->sim->completed(VocardSimulator::Upload), 1);
    QVERIFY(idleAndClosed());

    // A rights file loaded: its names are the device's in the archive.
    RightsTables file = tables;
    // The name goes into a copy, so the window can get it only by loading the file.
    file.setNomeUtente(3, QStringLiteral("Bianchi"));
    const QString tel = app->appDir() + QStringLiteral("/sede.tel");
    QVERIFY(RightsFile::SalvaNumeri(tel, file));
    dialogs.fileAnswers.enqueue(tel);
    ui().CarNum->click();
    QTRY_VERIFY(!form->archiving()); // stored off the window's thread
    CallArchive calls;
    QVERIFY(calls.open(archive()));
    QCOMPARE(calls.entryNames(CallArchive::defaultDevice()).value(3), QStringLiteral("Bianchi"));
    // Loading a file updates the names but not the last uploaded set: the file has 0049, which the
    // device never took, while the archive keeps 0039.
    QCOMPARE(calls.lastRightsSet(CallArchive::defaultDevice())->content, first);
}

void TestDeviceOpsLine::uploadNotArchived_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("brokenArchive");
    QTest::newRow("the upload fails") << true << false;
    QTest::newRow("the archive fails") << false << true;
}

// A failed upload stores nothing; an archive that fails never stops an upload,
// and the operator is told the set was not archived.
void TestDeviceOpsLine::uploadNotArchived()
{
    QFETCH(bool, silent);
    QFETCH(bool, brokenArchive);
    SimulatorConfig config;
    config.silent = silent;
    QVERIFY(start(config, 8, false, 0, brokenArchive));

    dialogs.choiceAnswers.enqueue(0);
    QCOMPARE(run(ui().InvNum, form->deviceOperations().upload()),
        silent ? OperationOutcome::Silent : OperationOutcome::Success);
    // The first dialog is the question, which mentions the broken file before anything is sent;
    // the last is the message after the upload.
    if (brokenArchive) {
        // The question said why no changes could be shown, and the upload went on.
        QVERIFY(dialogs.shown.first()
                    .text.remove(QStringLiteral("\r\n"))
                    .contains(QStringLiteral("broken.sqlite")));
        QCOMPARE(app->sim->completed(VocardSimulator::Upload), 1);
        QCOMPARE(dialogs.shown.last().kind, QStringLiteral("message"));
        QString message = dialogs.shown.last().text;
        // Wrapping may break the file name across lines; taking the line breaks out makes it whole
        // again for the search.
        message.remove(QStringLiteral("\r\n"));
        QVERIFY2(message.contains(QStringLiteral("not in the call archive")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("broken.sqlite")), qPrintable(message));
    } else {
        CallArchive calls;
        // Nothing stored can mean no archive file, one that does not open, or one without a rights
        // set. The tests run in this order, so the archive is opened only if its file exists.
        QVERIFY(!QFileInfo::exists(archive()) || !calls.open(archive())
            || !calls.lastRightsSet(CallArchive::defaultDevice()));
        QVERIFY(!form->log().text().contains(QStringLiteral("Rights archived")));
    }
    QVERIFY(idleAndClosed());
}

// The tests build a real Form1 with its widgets, so they need a full application object and not
// the guiless main used by tests without a window.
QTEST_MAIN(TestDeviceOpsLine)
#include "tst_deviceops_line.moc"
