#include "base/activitylog.h"
#include "base/textfile.h"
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

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QWidget> form;
    RegisterPanelControls ui {};
    ScriptedDialogs dialogs;
    std::unique_ptr<FakeSerialPort> comm1, comm2;
    std::unique_ptr<DeviceLink> link;
    Stringhe stringhe;
    ActivityLog log;
    qint16 anno = 2010;
    std::unique_ptr<RegisterPanel> panel;
    FakeDevice device;
};

void TestRegisterPanel::init()
{
    FakeSerialPort::resetWorld();
    dir = std::make_unique<QTemporaryDir>();
    form = std::make_unique<QWidget>();
    ui = { new QPushButton(form.get()), new QPlainTextEdit(form.get()),
        new QProgressBar(form.get()) };
    ui.Progresso1->hide();
    dialogs = ScriptedDialogs();
    comm1 = std::make_unique<FakeSerialPort>();
    comm2 = std::make_unique<FakeSerialPort>();
    link = std::make_unique<DeviceLink>(*comm1, *comm2, DeviceProfile::builtIn().preamble, dialogs,
        [] { return QStringLiteral("ErrCod"); });
    link->Timer1().setInterval(20);
    log.setText(QString());
    anno = 2010;
    panel = std::make_unique<RegisterPanel>(
        ui, *link, anno, stringhe, log, dir->path(), [] { return QStringLiteral("42"); },
        [] { return 17; });
    device = FakeDevice();
    device.numVoci = 17;
    device.block = GenChiave(0, QStringLiteral("42"), DeviceProfile::builtIn().preamble);
    device.attach(*comm1);
}

void TestRegisterPanel::cleanup()
{
    panel.reset();
    link.reset();
}

void TestRegisterPanel::cancelledDialogDoesNothing()
{
    QTest::mouseClick(ui.Acquisisci, Qt::LeftButton);
    QCOMPARE(dialogs.count(QStringLiteral("save")), 1);
    const ScriptedDialogs::Shown &s = dialogs.shown.at(0);
    QCOMPARE(s.text, QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
    QCOMPARE(s.title, stringhe.TitoloFinSalvaFi());
    QCOMPARE(s.extra, dir->path() + QStringLiteral("|*.txt"));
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
    QTest::mouseClick(ui.Acquisisci, Qt::LeftButton);
    // Under way: the bar shows the count, TextTab the "Log:" line.
    QVERIFY(!ui.Progresso1->isHidden());
    QCOMPARE(ui.Progresso1->maximum(), 2);
    QCOMPARE(ui.TextTab->toPlainText(), QStringLiteral("Log:\t2"));
    QVERIFY(finished.wait(5000));

    const QString exported = Cp1252::decode([&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    QString expected = QStringLiteral("Log:\t2\r\n") + exported;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(ui.TextTab->toPlainText() + QLatin1Char('\n'), expected);
    QVERIFY(exported.contains(QStringLiteral("2\t2\t1\t1\t10\t30\t\"12\"")));
    QCOMPARE(anno, qint16(2011)); // the parameters panel's year moved on
    QVERIFY(ui.Progresso1->isHidden());
    QVERIFY(log.text().section(QStringLiteral("\r\n"), 0, 0).endsWith(stringhe.Finito()));
}

QTEST_MAIN(TestRegisterPanel)
#include "tst_registerpanel.moc"
