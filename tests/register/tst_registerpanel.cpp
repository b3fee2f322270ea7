/*
 * Drives a register panel through real button clicks, with scripted dialogs and fake serial ports
 * in place of the user and the hardware. Qt Test runs init() before each test slot and cleanup()
 * after it, so a test only adjusts the device, port or dialog answers, clicks Acquisisci and reads
 * the results. Those show up in the widgets, the recorded dialogs, the log and the shared year.
 * Downloads finish asynchronously, so the tests that expect one to end wait on the finished
 * signal, while a cancelled dialog or an occupied port is checked straight after the click.
 */
#include "base/activitylog.h"
#include "base/textfile.h"
#include "base/texthelpers.h"
#include "device/devicelink.h"
#include "device/deviceprofile.h"
#include "lang/stringhe.h"
#include "register/widgets/registerpanel.h"
#include "registerfixtures.h"
#include "support/scripteddialogs.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestRegisterPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void cancelledDialogDoesNothing();
    void downloadShowsExportAndProgress();
    void silentDeviceShowsErrCod();
    void portInUseShowsErrorePortaSer();
    void failureShowsWhatCameAndWhere();

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QWidget> form;
    // Raw pointers to widgets owned by form; they dangle once form is replaced, until init() fills
    // them again.
    RegisterPanelControls ui {};
    ScriptedDialogs dialogs;
    std::unique_ptr<FakeSerialPort> comm1, comm2;
    std::unique_ptr<DeviceLink> link;
    Stringhe stringhe;
    ActivityLog log;
    // Shared with the panel, which writes to it: a download can move it from 2010 to 2011.
    qint16 anno = 2010;
    std::unique_ptr<RegisterPanel> panel;
    FakeDevice device;
};

void TestRegisterPanel::init()
{
    // The fake port world is static and outlives a test. Without this reset, a port marked as in
    // use by one test would still be occupied in the next.
    FakeSerialPort::resetWorld();
    dir = std::make_unique<QTemporaryDir>();
    form = std::make_unique<QWidget>();
    ui = { new QPushButton(form.get()), new QPlainTextEdit(form.get()),
        new QProgressBar(form.get()) };
    ui.Progresso1->hide();
    dialogs = ScriptedDialogs();
    comm1 = std::make_unique<FakeSerialPort>();
    comm2 = std::make_unique<FakeSerialPort>();
    link = std::make_unique<DeviceLink>(*comm1, *comm2, DeviceProfile::builtIn().preamble);
    log.setText(QString());
    anno = 2010;
    // The two callbacks return "42" and 17, the same values given to the fake device below; change
    // them together.
    panel = std::make_unique<RegisterPanel>(
        ui, *link, dialogs, anno, stringhe, log, dir->path(), [] { return QStringLiteral("42"); },
        [] { return 17; });
    // Short limits let the silent and interrupted downloads give up well within the 3000 and 5000
    // ms that the tests wait.
    panel->download().setReplyRepeat(60);
    panel->download().setStaleAfter(20);
    panel->download().setAnswerTimeout(150);
    panel->download().setRecordDeadline(400);
    device = FakeDevice();
    device.numVoci = 17;
    device.block = GenChiave(0, QStringLiteral("42"), DeviceProfile::builtIn().preamble);
    // Attached before the tests fill in records or silence, so the fake has to read those fields
    // from this object later, not at this point.
    device.attach(*comm1);
}

void TestRegisterPanel::cleanup()
{
    // The panel goes first because it works on the link, and the link before the ports it was
    // built on. Both must be gone before the next init() replaces the ports and the form.
    panel.reset();
    link.reset();
}

void TestRegisterPanel::cancelledDialogDoesNothing()
{
    // No file answer is queued, which the scripted dialog treats as a cancel.
    QTest::mouseClick(ui.Acquisisci, Qt::LeftButton);
    QCOMPARE(dialogs.count(QStringLiteral("save")), 1);
    const ScriptedDialogs::Shown &s = dialogs.shown.at(0);
    QCOMPARE(s.text, QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
    QCOMPARE(s.title, stringhe.TitoloFinSalvaFi());
    QCOMPARE(s.extra, dir->path() + QStringLiteral("|*.txt"));
    // The file is asked for first, so a cancel leaves the port untouched.
    QCOMPARE(comm1->openAttempts.size(), 0);
    QVERIFY(ui.Progresso1->isHidden());
    QVERIFY(!link->isBusy());
}

void TestRegisterPanel::downloadShowsExportAndProgress()
{
    device.records = { record(1, 12), record(2, 1) };
    const QString path = dir->filePath(QStringLiteral("reg.txt"));
    dialogs.fileAnswers.enqueue(path);
    QSignalSpy finished(&panel->download(), &RegisterDownload::finished);
    // Under way, at the first record: the bar shows the count, TextTab the "Log:" line.
    bool barShown = false;
    int barMaximum = 0;
    QString underWay;
    connect(&panel->download(), &RegisterDownload::recordAccepted, this, [&] {
        // An empty underWay marks the first record; later ones must not overwrite the snapshot.
        if (!underWay.isEmpty())
            return;
        // isHidden() reflects the bar's own state. isVisible() would stay false here, since the
        // parent form is never shown.
        barShown = !ui.Progresso1->isHidden();
        barMaximum = ui.Progresso1->maximum();
        underWay = ui.TextTab->toPlainText();
    });
    QTest::mouseClick(ui.Acquisisci, Qt::LeftButton);
    QVERIFY(finished.wait(5000));
    QVERIFY(barShown);
    QCOMPARE(barMaximum, 2);
    QCOMPARE(underWay, QStringLiteral("Log:\t2"));

    // Read without text mode, so the file's \r\n endings survive until the replace below.
    const QString exported = Cp1252::decode([&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    QString expected = QStringLiteral("Log:\t2\r\n") + exported;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The editor returns \n line ends and its text lacks the file's final line break, so one is
    // added before comparing.
    QCOMPARE(ui.TextTab->toPlainText() + QLatin1Char('\n'), expected);
    QVERIFY(exported.contains(QStringLiteral("2\t2\t1\t1\t10\t30\t\"12\"")));
    QCOMPARE(anno, qint16(2011)); // the parameters panel's year moved on
    QVERIFY(ui.Progresso1->isHidden());
    // Only the first log line is examined, so the finishing message has to be at the top.
    QVERIFY(log.text().section(QStringLiteral("\r\n"), 0, 0).endsWith(stringhe.Finito()));
}

// The answer timeout's box: ErrCod wrapped at 55, critical, titled "Errore",
// once; then the bar is gone and the next click works.
void TestRegisterPanel::silentDeviceShowsErrCod()
{
    device.silent = true;
    dialogs.fileAnswers.enqueue(dir->filePath(QStringLiteral("reg.txt")));
    QSignalSpy finished(&panel->download(), &RegisterDownload::finished);
    QTest::mouseClick(ui.Acquisisci, Qt::LeftButton);
    QVERIFY(dialogs.count(QStringLiteral("message")) == 0); // not before the timeout
    QVERIFY(finished.wait(3000));
    QCOMPARE(dialogs.count(QStringLiteral("message")), 1);
    // The save dialog is recorded in the same list, so the message box is the last entry, not the
    // first.
    const ScriptedDialogs::Shown &box = dialogs.shown.back();
    QCOMPARE(box.text, FormattaStringa(stringhe.ErrCod(), 55));
    QCOMPARE(box.title, QStringLiteral("Errore"));
    QCOMPARE(box.icon, Dialogs::Icon::Critical);
    QVERIFY(ui.Progresso1->isHidden());
    QVERIFY(!link->isBusy());
}

void TestRegisterPanel::portInUseShowsErrorePortaSer()
{
    FakeSerialPort::world().inUse.insert(1);
    dialogs.fileAnswers.enqueue(dir->filePath(QStringLiteral("reg.txt")));
    QTest::mouseClick(ui.Acquisisci, Qt::LeftButton);
    // No wait is needed: the failed open is reported before the click returns.
    QCOMPARE(dialogs.count(QStringLiteral("message")), 1);
    // Only the message is wrapped at 55; the port's own error follows on a separate line.
    QCOMPARE(
        dialogs.shown.back().text, FormattaStringa(stringhe.MessErrSer(), 55) + "\r\nCOM1: in use");
    QCOMPARE(dialogs.shown.back().title, QString());
    QVERIFY(ui.Progresso1->isHidden());
}

// The device stops: TextTab shows what came, the box and the log name the
// partial files.
void TestRegisterPanel::failureShowsWhatCameAndWhere()
{
    device.records = { record(1, 12), record(2, 1), record(3, 1) };
    // Counted from zero: records 0 and 1 arrive and the third never does, hence "2 of 3" below.
    device.silentFrom = 2;
    dialogs.fileAnswers.enqueue(dir->filePath(QStringLiteral("reg.txt")));
    QSignalSpy finished(&panel->download(), &RegisterDownload::finished);
    QTest::mouseClick(ui.Acquisisci, Qt::LeftButton);
    QVERIFY(finished.wait(5000));
    const QString partial
        = QDir::toNativeSeparators(dir->filePath(QStringLiteral("reg.partial.txt")));
    QCOMPARE(dialogs.count(QStringLiteral("message")), 1);
    QVERIFY(dialogs.shown.back().text.contains(QStringLiteral("2 of 3")));
    QVERIFY(dialogs.shown.back().text.contains(partial));
    QCOMPARE(dialogs.shown.back().icon, Dialogs::Icon::Exclamation);
    QVERIFY(log.text().contains(partial));
    QCOMPARE(ui.TextTab->toPlainText().split(QLatin1Char('\n')).size(), 1 + 2 + 2);
    // The count line keeps the announced total of 3, although only 2 records came.
    QVERIFY(ui.TextTab->toPlainText().startsWith(QStringLiteral("Log:\t3\n")));
    QVERIFY(ui.Progresso1->isHidden());
}

QTEST_MAIN(TestRegisterPanel)
#include "tst_registerpanel.moc"
