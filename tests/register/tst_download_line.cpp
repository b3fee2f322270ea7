// The register download end to end: the simulator on a pseudo-terminal, the
// window's own port object reaching it as COM1, and vocardctl doing the same.

#include "app/widgets/form1.h"
#include "base/textfile.h"
#include "callrecords.h"
#include "device/devicelink.h"
#include "device/serialport.h"
#include "device/widgets/portselector.h"
#include "downloadline.h"
#include "register/exportwriter.h"
#include "register/recorddecoder.h"
#include "register/registerdownload.h"
#include "register/widgets/registerpanel.h"
#include "support/files.h"
#include "support/scripteddialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QDate kToday(2023, 11, 20);

// What the records decode to from year, as export and as dump.
QByteArray expectedExport(const QList<QByteArray> &records, qint16 year, const Stringhe &s)
{
    QByteArray out;
    for (const QString &l : CallExport::headerLines(CallExport::titles(s)))
        out += Cp1252::encode(l) + "\r\n";
    RecordDecoder decoder(year);
    for (const QByteArray &r : records)
        if (const auto line = decoder.decode(VocardSimulator::withCheckByte(r)))
            out += Cp1252::encode(*line) + "\r\n";
    return out;
}

QByteArray expectedDump(const QList<QByteArray> &records)
{
    QByteArray out;
    for (const QByteArray &r : records)
        out += VocardSimulator::withCheckByte(r);
    return out;
}

bool copyLanguages(const QString &appDir)
{
    const QDir from(QStringLiteral(VOCARD_LANGUAGES_DIR));
    QDir(appDir).mkpath(QStringLiteral("Languages"));
    for (const QString &name : from.entryList({ QStringLiteral("*.lan") }, QDir::Files))
        if (!QFile::copy(from.filePath(name), appDir + QStringLiteral("/Languages/") + name))
            return false;
    return !from.entryList({ QStringLiteral("*.lan") }).isEmpty();
}

} // namespace

class TestDownloadLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void faultyLineWindowAndToolAgree();
    void emptyRegister();
    void wrongAccessCode();
    void slowAndLossyDevices_data();
    void slowAndLossyDevices();

private:
    // The window on the application folder, with short timers.
    void openWindow()
    {
        Form1::Environment env;
        env.paths = AppPaths { appDir->path() };
        env.dialogs = &dialogs;
        env.today = [] { return kToday; };
        form = std::make_unique<Form1>(env);
        RegisterDownload &download = form->registerPanel().download();
        download.setReplyRepeat(300);
        download.setAnswerTimeout(500);
        download.setRecordDeadline(3000);
    }
    OperationOutcome downloadInWindow(const QString &path)
    {
        QSignalSpy finished(&form->registerPanel().download(), &RegisterDownload::finished);
        dialogs.fileAnswers.enqueue(path);
        form->controls().Acquisisci->click();
        if (finished.isEmpty() && !finished.wait(30000))
            return OperationOutcome::Superseded; // never ended: fails the comparison
        return finished.at(0).at(0).value<OperationOutcome>();
    }
    QString topLogLine() const { return form->log().text().section(QStringLiteral("\r\n"), 0, 0); }

    std::unique_ptr<QTemporaryDir> appDir;
    ScriptedDialogs dialogs;
    std::unique_ptr<DownloadLine> line;
    std::unique_ptr<Form1> form;
};

void TestDownloadLine::init()
{
    appDir = std::make_unique<QTemporaryDir>();
    QVERIFY(copyLanguages(appDir->path()));
    dialogs = ScriptedDialogs();
    line = std::make_unique<DownloadLine>();
}

void TestDownloadLine::cleanup()
{
    form.reset();
    line.reset();
    appDir.reset();
}

// Bad check bytes, frames cut short and a spell in which the device hears
// nothing: the window's files hold exactly what the records decode to, and
// vocardctl writes the same bytes.
void TestDownloadLine::faultyLineWindowAndToolAgree()
{
    SimulatorConfig config;
    config.records = CallRecords::generate(300, config.users, QDate(2023, 11, 2), 5);
    config.records.insert(120, QByteArray(16, '\xFF')); // an empty slot of the register
    config.refuseEvery = 7;
    config.partialEvery = 50;
    QVERIFY(line->create(config, appDir->path()));
    openWindow();
    QCOMPARE(form->portSelector().selectedPort(), 1);

    const int blockBytes = line->sim->blockLength();
    line->line->spellAt(blockBytes + 1 + 150, 700);
    const QString windowTxt = appDir->filePath(QStringLiteral("window.txt"));
    QCOMPARE(downloadInWindow(windowTxt), OperationOutcome::Success);
    QVERIFY(line->line->dropped() > 0);

    const int n = int(config.records.size());
    const QByteArray exported = readBytes(windowTxt);
    QCOMPARE(exported, expectedExport(config.records, 2023, form->stringhe()));
    QCOMPARE(
        readBytes(appDir->filePath(QStringLiteral("window.bin"))), expectedDump(config.records));
    QCOMPARE(form->params().AnnoDati, qint16(2024)); // the records cross a new year
    QString shown = QStringLiteral("Log:\t%1\r\n").arg(n) + Cp1252::decode(exported);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.chop(1);
    QCOMPARE(form->controls().TextTab->toPlainText(), shown);
    QVERIFY(topLogLine().endsWith(form->stringhe().Finito()));
    QVERIFY(form->controls().Progresso1->isHidden());
    QVERIFY(!form->deviceLink().isBusy());
    // The last frame too is answered 170.
    QTRY_COMPARE_WITH_TIMEOUT(line->sim->completed(VocardSimulator::Download), 1, 5000);

    // The same download from the command line, the same faults on the way.
    line->line->resetCount();
    line->line->spellAt(blockBytes + 1 + 150, 700);
    const QString toolTxt = appDir->filePath(QStringLiteral("tool.txt"));
    QProcess tool;
    QSignalSpy ended(&tool, &QProcess::finished);
    tool.start(QStringLiteral(VOCARD_CTL_PROGRAM),
        { QStringLiteral("download"), toolTxt, QStringLiteral("--app-dir"), appDir->path(),
            QStringLiteral("--port"), QStringLiteral("COM1"), QStringLiteral("--year"),
            QStringLiteral("2023"), QStringLiteral("--repeat-interval"), QStringLiteral("300"),
            QStringLiteral("--record-timeout"), QStringLiteral("3000") });
    QVERIFY(ended.wait(60000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    QTRY_COMPARE_WITH_TIMEOUT(line->sim->completed(VocardSimulator::Download), 2, 5000);
    QCOMPARE(readBytes(toolTxt), exported);
    QCOMPARE(readBytes(appDir->filePath(QStringLiteral("tool.bin"))),
        readBytes(appDir->filePath(QStringLiteral("window.bin"))));
}

void TestDownloadLine::emptyRegister()
{
    QVERIFY(line->create(SimulatorConfig(), appDir->path()));
    openWindow();
    const QString path = appDir->filePath(QStringLiteral("empty.txt"));
    QCOMPARE(downloadInWindow(path), OperationOutcome::Success);
    QCOMPARE(form->controls().TextTab->toPlainText(), QStringLiteral("Log:\t0"));
    QVERIFY(topLogLine().endsWith(form->stringhe().MessRegVuoto()));
    QCOMPARE(readBytes(path), expectedExport({}, 2023, form->stringhe()));
    QVERIFY(QFileInfo::exists(appDir->filePath(QStringLiteral("empty.bin"))));
    QCOMPARE(QFileInfo(appDir->filePath(QStringLiteral("empty.bin"))).size(), 0);
    QVERIFY(dialogs.count(QStringLiteral("message")) == 0);
    QVERIFY(!form->MSComm1().isOpen());
}

// The device ignores a block with another code: the answer timeout speaks, and
// last month's export is left as it was.
void TestDownloadLine::wrongAccessCode()
{
    SimulatorConfig config;
    config.records = CallRecords::generate(5, config.users, kToday, 1);
    QVERIFY(line->create(config, appDir->path()));
    openWindow();
    form->controls().TextPass->setText(QStringLiteral("97"));
    const QString path = appDir->filePath(QStringLiteral("denied.txt"));
    QVERIFY(writeBytes(path, "last month\r\n"));
    QCOMPARE(downloadInWindow(path), OperationOutcome::Silent);
    QCOMPARE(line->sim->ignoredBlocks(), 1);
    QCOMPARE(dialogs.count(QStringLiteral("message")), 1);
    QCOMPARE(dialogs.shown.back().title, QStringLiteral("Errore"));
    QCOMPARE(readBytes(path), QByteArray("last month\r\n"));
    QVERIFY(!QFileInfo::exists(appDir->filePath(QStringLiteral("denied.partial.txt"))));
    QVERIFY(!form->MSComm1().isOpen());
    QVERIFY(!form->deviceLink().isBusy());
    QVERIFY(form->controls().Progresso1->isHidden());
    QVERIFY(form->controls().Acquisisci->isEnabled());
}

// Devices that are slow, cut their frames, or lose bytes on the way to the PC:
// the export and the dump are exactly what the records give, nothing lost or
// doubled. The PC repeats its reply every 400 ms here, and takes a frame part
// with no byte for 100 ms as cut short.
void TestDownloadLine::slowAndLossyDevices_data()
{
    QTest::addColumn<int>("frameDelayMs");
    QTest::addColumn<int>("splitGapMs");
    QTest::addColumn<int>("loseEvery");
    QTest::addColumn<int>("dropByteEvery");
    // A frame in two pieces that starts just before the repeat, or just after.
    QTest::newRow("split, starts before the repeat") << 370 << 40 << 0 << 0;
    QTest::newRow("split, starts after the repeat") << 430 << 40 << 0 << 0;
    QTest::newRow("slower than the repeat") << 600 << 0 << 0 << 0;
    QTest::newRow("frames lost whole") << 0 << 0 << 3 << 0;
    QTest::newRow("bytes lost") << 0 << 20 << 0 << 2;
}

void TestDownloadLine::slowAndLossyDevices()
{
    QFETCH(int, frameDelayMs);
    QFETCH(int, splitGapMs);
    QFETCH(int, loseEvery);
    QFETCH(int, dropByteEvery);
    SimulatorConfig config;
    config.records = CallRecords::generate(6, config.users, QDate(2023, 12, 20), 9);
    config.frameDelayMs = frameDelayMs;
    config.splitGapMs = splitGapMs;
    config.loseEvery = loseEvery;
    config.dropByteEvery = dropByteEvery;
    QVERIFY(line->create(config, appDir->path()));
    openWindow();
    RegisterDownload &download = form->registerPanel().download();
    download.setReplyRepeat(400);
    download.setStaleAfter(100);
    download.setRecordDeadline(8000);
    const QString path = appDir->filePath(QStringLiteral("calls.txt"));
    QCOMPARE(downloadInWindow(path), OperationOutcome::Success);
    QCOMPARE(readBytes(path), expectedExport(config.records, 2023, form->stringhe()));
    QCOMPARE(
        readBytes(appDir->filePath(QStringLiteral("calls.bin"))), expectedDump(config.records));
    QCOMPARE(download.acceptedRecords(), config.records.join());
    QTRY_COMPARE_WITH_TIMEOUT(line->sim->completed(VocardSimulator::Download), 1, 5000);
}

QTEST_MAIN(TestDownloadLine)
#include "tst_download_line.moc"
