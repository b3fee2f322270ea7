// The register download end to end: the simulator on a pseudo-terminal, the
// window's own port object reaching it as COM1, and vocardctl doing the same.

#include "app/widgets/form1.h"
#include "archive/callalerts.h"
#include "archive/callarchive.h"
#include "base/textfile.h"
#include "callrecords.h"
#include "device/devicelink.h"
#include "device/serialport.h"
#include "device/widgets/portselector.h"
#include "downloadline.h"
#include "record/recorddecoder.h"
#include "register/exportwriter.h"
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
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The window's year list starts at this year: the registers below, from
// November or December 2023 into 2024, must be put back a year.
const QDate kToday(2024, 6, 20);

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
    void downloadsArchiveEachCallOnce();
    void archiveFailureKeepsTheExport();
    void windowAnswersWhileTheArchiveIsLocked();
    void toolDatesNoCallAfterToday();
    void grownRegisterKeepsItsDates();
    void verboseTracesTheWire();
    void thenClear_data();
    void thenClear();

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
        QSignalSpy archived(form.get(), &Form1::downloadArchived);
        dialogs.fileAnswers.enqueue(path);
        form->controls().Acquisisci->click();
        if (finished.isEmpty() && !finished.wait(30000))
            return OperationOutcome::Superseded; // never ended: fails the comparison
        const auto outcome = finished.at(0).at(0).value<OperationOutcome>();
        // The calls go to the archive off the window's thread; the log says
        // so when they are there.
        if (outcome != OperationOutcome::Superseded && archived.isEmpty() && !archived.wait(30000))
            return OperationOutcome::Superseded;
        return outcome;
    }
    // vocardctl download on COM1 of the application folder, with short timers.
    int tool(const QStringList &extra, QString *err = nullptr)
    {
        QProcess p;
        QSignalSpy ended(&p, &QProcess::finished);
        p.start(QStringLiteral(VOCARD_CTL_PROGRAM),
            QStringList { QStringLiteral("download"), QStringLiteral("--app-dir"), appDir->path(),
                QStringLiteral("--port"), QStringLiteral("COM1"), QStringLiteral("--year"),
                QStringLiteral("2023"), QStringLiteral("--repeat-interval"), QStringLiteral("300"),
                QStringLiteral("--answer-timeout"), QStringLiteral("500") }
                + extra);
        if (!ended.wait(60000))
            return -1;
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    }
    qint64 archivedCalls(const QString &location)
    {
        CallArchive archive;
        return archive.open(location) ? archive.callCount() : -1;
    }
    // The log's line i, the newest being 0.
    QString logLine(int i) const
    {
        return form->log().text().section(QStringLiteral("\r\n"), i, i);
    }
    QString topLogLine() const { return logLine(0); }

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
    QVERIFY(form->log().text().contains(
        QStringLiteral("Year of the first call taken as 2023, so that no call falls after today")));
    QString shown = QStringLiteral("Log:\t%1\r\n").arg(n) + Cp1252::decode(exported);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.chop(1);
    QCOMPARE(form->controls().TextTab->toPlainText(), shown);
    QVERIFY(logLine(1).endsWith(form->stringhe().Finito()));
    QVERIFY(topLogLine().contains(QStringLiteral("Archived: %1 records received").arg(n)));
    {
        // The default rules find calls out of hours among these: the log
        // says how many alerts the download raised.
        CallArchive archive;
        QVERIFY(archive.open(CallArchive::defaultLocation(appDir->path())));
        const std::optional<QList<StoredAlert>> alerts = CallAlerts(archive).alerts({});
        QVERIFY(alerts && !alerts->isEmpty());
        QVERIFY2(topLogLine().contains(QStringLiteral("%1 new alerts").arg(alerts->size())),
            qPrintable(topLogLine()));
    }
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
    QVERIFY(logLine(1).endsWith(form->stringhe().MessRegVuoto()));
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
    QTest::addColumn<int>("loseReplyEvery");
    QTest::addColumn<int>("giveUpAfterMs");
    // A frame in two pieces that starts just before the repeat, or just after.
    QTest::newRow("split, starts before the repeat") << 370 << 40 << 0 << 0 << 0 << 0;
    QTest::newRow("split, starts after the repeat") << 430 << 40 << 0 << 0 << 0 << 0;
    QTest::newRow("slower than the repeat") << 600 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("frames lost whole") << 0 << 0 << 3 << 0 << 0 << 0;
    QTest::newRow("bytes lost") << 0 << 20 << 0 << 2 << 0 << 0;
    QTest::newRow("replies lost") << 0 << 0 << 0 << 0 << 3 << 0;
    // A device that drops the download after a second without a byte from the
    // PC: every loss must be repeated within one repeat interval, however
    // many came before.
    QTest::newRow("frames lost, impatient device") << 0 << 0 << 2 << 0 << 0 << 1000;
    QTest::newRow("replies lost, impatient device") << 0 << 0 << 0 << 0 << 3 << 1000;
    QTest::newRow("frames and replies lost, impatient device") << 0 << 0 << 3 << 0 << 4 << 1000;
}

void TestDownloadLine::slowAndLossyDevices()
{
    QFETCH(int, frameDelayMs);
    QFETCH(int, splitGapMs);
    QFETCH(int, loseEvery);
    QFETCH(int, dropByteEvery);
    QFETCH(int, loseReplyEvery);
    QFETCH(int, giveUpAfterMs);
    SimulatorConfig config;
    config.records = CallRecords::generate(6, config.users, QDate(2023, 12, 20), 9);
    config.frameDelayMs = frameDelayMs;
    config.splitGapMs = splitGapMs;
    config.loseEvery = loseEvery;
    config.dropByteEvery = dropByteEvery;
    config.loseReplyEvery = loseReplyEvery;
    config.giveUpAfterMs = giveUpAfterMs;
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
    // The 170 to the last frame is the only reply never repeated: when it is
    // lost the device is left waiting, with every record already on the PC.
    QTRY_VERIFY_WITH_TIMEOUT(
        line->sim->completed(VocardSimulator::Download) == 1 || line->sim->lastReplyLost(), 5000);
    QCOMPARE(line->sim->downloadsGivenUp(), 0);
    QCOMPARE(line->sim->repliesLost() > 0, loseReplyEvery > 0);
}

// The window and vocardctl fetch the same register again and again: every
// call is in the archive once; a download that fails adds nothing.
void TestDownloadLine::downloadsArchiveEachCallOnce()
{
    SimulatorConfig config;
    config.records = CallRecords::generate(12, config.users, QDate(2023, 11, 2), 3);
    config.records.insert(4, QByteArray(16, '\xFF'));
    QVERIFY(line->create(config, appDir->path()));
    openWindow();
    const QString archive = CallArchive::defaultLocation(appDir->path());
    QCOMPARE(form->archiveLocation(), archive);
    const QString path = appDir->filePath(QStringLiteral("calls.txt"));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(downloadInWindow(path), OperationOutcome::Success);
        QVERIFY(topLogLine().contains(QStringLiteral("Archived: 13 records received")));
        QCOMPARE(archivedCalls(archive), 12);
    }
    QString err;
    QCOMPARE(tool({ appDir->filePath(QStringLiteral("tool.txt")) }, &err), 0);
    QVERIFY2(
        err.contains(QStringLiteral("13 already in the archive, 0 new calls")), qPrintable(err));
    QCOMPARE(archivedCalls(archive), 12);

    // Another device name in Archive.ini: the same calls once more, under it.
    form.reset();
    ArchiveSettings named;
    named.device = QStringLiteral("Branch office");
    QVERIFY(named.write(appDir->path()));
    openWindow();
    QCOMPARE(downloadInWindow(path), OperationOutcome::Success);
    QCOMPARE(archivedCalls(archive), 24);
    CallArchive check;
    QVERIFY(check.open(archive));
    QVERIFY(check.devices().contains(QStringLiteral("Branch office")));

    // A wrong access code: nothing comes, nothing is archived, and the log says so.
    form->controls().TextPass->setText(QStringLiteral("97"));
    QCOMPARE(downloadInWindow(path), OperationOutcome::Silent);
    QVERIFY(form->log().text().contains(QStringLiteral("Nothing was archived")));
    QCOMPARE(tool({ appDir->filePath(QStringLiteral("x.txt")), QStringLiteral("--code"),
                      QStringLiteral("97") },
                 &err),
        4);
    QVERIFY(err.contains(QStringLiteral("nothing archived")));
    QCOMPARE(archivedCalls(archive), 24);
}

// vocardctl without --year starts at the current year: a register from last
// November into this year is put back a year, in the export and the archive.
void TestDownloadLine::toolDatesNoCallAfterToday()
{
    const QDate today = QDate::currentDate();
    const int y = today.year();
    SimulatorConfig config;
    config.records
        = { CallRecords::make(3, QDateTime(QDate(y - 1, 11, 15), QTime(10, 0)), { 1, 2 }),
              CallRecords::make(4, QDateTime(QDate(y - 1, 12, 15), QTime(11, 0)), { 3 }),
              CallRecords::make(5, QDateTime(QDate(y, 1, 2), QTime(12, 0)), { 4, 5, 6 }) };
    QVERIFY(line->create(config, appDir->path()));
    const QString path = appDir->filePath(QStringLiteral("calls.txt"));
    QProcess p;
    QSignalSpy ended(&p, &QProcess::finished); // the simulator answers from this event loop
    p.start(QStringLiteral(VOCARD_CTL_PROGRAM),
        { QStringLiteral("download"), path, QStringLiteral("--app-dir"), appDir->path(),
            QStringLiteral("--port"), QStringLiteral("COM1") });
    QVERIFY(ended.wait(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("Year of the first call taken as %1, so that no call "
                                         "falls after today")
                              .arg(y - 1)),
        qPrintable(err));
    QCOMPARE(readBytes(path), expectedExport(config.records, qint16(y - 1), Stringhe()));

    CallArchive archive;
    QVERIFY(archive.open(CallArchive::defaultLocation(appDir->path())));
    QList<QDateTime> archived;
    QVERIFY(archive.forEachCall([&](const ArchivedCall &c) {
        archived.append(c.calledAt);
        return true;
    }));
    QCOMPARE(archived,
        (QList<QDateTime> { QDateTime(QDate(y - 1, 11, 15), QTime(10, 0)),
            QDateTime(QDate(y - 1, 12, 15), QTime(11, 0)),
            QDateTime(QDate(y, 1, 2), QTime(12, 0)) }));
}

// A register downloaded, grown, then downloaded again with another --year: the
// export shows every call on the day the archive keeps it, the years coming
// from the archive's series (29 February exists in its 2024, not in 2022).
void TestDownloadLine::grownRegisterKeepsItsDates()
{
    using CallRecords::make;
    const QList<QByteArray> first { make(3, QDateTime(QDate(2023, 11, 15), QTime(10, 0)), { 1 }),
        make(4, QDateTime(QDate(2023, 12, 15), QTime(11, 0)), { 2, 3 }) };
    const QList<QByteArray> grown = first
        + QList<QByteArray> { QByteArray(16, '\xFF'),
              make(5, QDateTime(QDate(2024, 1, 2), QTime(12, 0)), { 4 }),
              make(6, QDateTime(QDate(2024, 2, 29), QTime(13, 5)), { 5, 6 }) };
    const QString path = appDir->filePath(QStringLiteral("calls.txt"));
    for (const auto &[records, year] :
        { std::pair(first, QStringLiteral("2023")), std::pair(grown, QStringLiteral("2021")) }) {
        line = std::make_unique<DownloadLine>();
        SimulatorConfig config;
        config.records = records;
        QVERIFY(line->create(config, appDir->path()));
        QProcess p;
        QSignalSpy ended(&p, &QProcess::finished);
        p.start(QStringLiteral(VOCARD_CTL_PROGRAM),
            { QStringLiteral("download"), path, QStringLiteral("--app-dir"), appDir->path(),
                QStringLiteral("--port"), QStringLiteral("COM1"), QStringLiteral("--year"), year });
        QVERIFY(ended.wait(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    // The export's lines after its header: user, digits, day, month, hour, minute, number.
    QList<QStringList> exported;
    const QList<QByteArray> lines = readBytes(path).split('\n');
    for (qsizetype i = 2; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty())
            exported.append(QString::fromLatin1(lines[i].trimmed()).split(QLatin1Char('\t')));
    CallArchive archive;
    QVERIFY(archive.open(CallArchive::defaultLocation(appDir->path())));
    QList<QDateTime> archived;
    QVERIFY(
        archive.forEachCall([&](const ArchivedCall &c) { return archived << c.calledAt, true; }));
    QCOMPARE(exported.size(), 4);
    QCOMPARE(archived.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QDateTime &at = archived[i];
        QCOMPARE(exported[i].mid(2, 4),
            (QStringList { QString::number(at.date().day()), QString::number(at.date().month()),
                QString::number(at.time().hour()), QString::number(at.time().minute()) }));
    }
    QCOMPARE(archived[3], QDateTime(QDate(2024, 2, 29), QTime(13, 5)));
}

// --verbose traces every byte on the line; without it nothing is traced.
void TestDownloadLine::verboseTracesTheWire()
{
    SimulatorConfig config;
    config.records = CallRecords::generate(2, config.users, QDate(2023, 11, 2), 3);
    QVERIFY(line->create(config, appDir->path()));
    QString err;
    QCOMPARE(tool({ appDir->filePath(QStringLiteral("quiet.txt")) }, &err), 0);
    QVERIFY2(!err.contains(QStringLiteral("vocard.line")), qPrintable(err));
    QCOMPARE(
        tool({ appDir->filePath(QStringLiteral("traced.txt")), QStringLiteral("--verbose") }, &err),
        0);
    const QString answer = QString::fromLatin1(
        RecordFrame::encodeAnswer(2, line->sim->numVoci()).toHex(' ').toUpper());
    QVERIFY2(err.contains(QStringLiteral("vocard.line: COM1 <- ") + answer), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("vocard.line: COM1 -> AA")), qPrintable(err));
    // The command block's access code is never traced.
    QVERIFY2(err.contains(QStringLiteral(" ** ** ** ** 00\n")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("vocard.device: COM1 opened")), qPrintable(err));
}

// Another program holds the archive for a while after the download: the calls
// wait for it off the window's thread, the window's own events go on meanwhile
// (the lock is let go by one of them), and the calls are then archived whole,
// the log saying so only then.
void TestDownloadLine::windowAnswersWhileTheArchiveIsLocked()
{
    SimulatorConfig config;
    config.records = CallRecords::generate(12, config.users, QDate(2023, 11, 2), 3);
    QVERIFY(line->create(config, appDir->path()));
    openWindow();
    const QString location = CallArchive::defaultLocation(appDir->path());
    CallArchive other;
    QVERIFY(other.open(location));
    QSqlQuery lock(other.database());
    QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    bool archivingWhenLetGo = false;
    bool letGo = false;
    QSignalSpy archived(form.get(), &Form1::downloadArchived);
    connect(&form->registerPanel().download(), &DeviceOperation::finished, this, [&] {
        QTimer::singleShot(1500, this, [&] {
            archivingWhenLetGo = form->archiving();
            QVERIFY(lock.exec(QStringLiteral("COMMIT")));
            letGo = true;
        });
    });
    dialogs.fileAnswers.enqueue(appDir->filePath(QStringLiteral("calls.txt")));
    form->controls().Acquisisci->click();
    QVERIFY(archived.wait(30000));
    QVERIFY(letGo);
    QVERIFY(archivingWhenLetGo);
    QVERIFY(topLogLine().contains(QStringLiteral("Archived: 12 records received")));
    QCOMPARE(archivedCalls(location), 12);
}

// An archive that cannot be written: the operator is told which file, the
// export and the dump are written all the same, vocardctl exits with 9.
void TestDownloadLine::archiveFailureKeepsTheExport()
{
    SimulatorConfig config;
    config.records = CallRecords::generate(4, config.users, QDate(2023, 11, 2), 3);
    QVERIFY(line->create(config, appDir->path()));
    const QString broken = appDir->filePath(QStringLiteral("broken.sqlite"));
    QVERIFY(writeBytes(broken, QByteArray(4096, 'x')));
    ArchiveSettings settings;
    settings.device = CallArchive::defaultDevice();
    settings.location = broken;
    QVERIFY(settings.write(appDir->path()));
    openWindow();
    const QString path = appDir->filePath(QStringLiteral("calls.txt"));
    QCOMPARE(downloadInWindow(path), OperationOutcome::Success);
    QCOMPARE(readBytes(path), expectedExport(config.records, 2023, form->stringhe()));
    QCOMPARE(
        readBytes(appDir->filePath(QStringLiteral("calls.bin"))), expectedDump(config.records));
    QCOMPARE(dialogs.count(QStringLiteral("message")), 1);
    QString shown = dialogs.shown.back().text;
    shown.remove(QStringLiteral("\r\n")); // wrapped for the box
    QVERIFY2(shown.contains(broken), qPrintable(shown));
    QVERIFY(topLogLine().contains(QStringLiteral("Nothing was archived")));

    QString err;
    const QString toolTxt = appDir->filePath(QStringLiteral("tool.txt"));
    QCOMPARE(tool({ toolTxt, QStringLiteral("--archive"), broken }, &err), 9);
    QVERIFY2(err.contains(QStringLiteral("broken.sqlite")), qPrintable(err));
    QCOMPARE(readBytes(toolTxt), readBytes(path));
}

// download --then-clear clears the device only once its records are archived.
void TestDownloadLine::thenClear_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("brokenArchive");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("archived, then cleared") << QString() << false << 0;
    QTest::newRow("download fails") << QStringLiteral("97") << false << 4;
    QTest::newRow("archive fails") << QString() << true << 9;
}

void TestDownloadLine::thenClear()
{
    QFETCH(QString, code);
    QFETCH(bool, brokenArchive);
    QFETCH(int, exitCode);
    SimulatorConfig config;
    config.records = CallRecords::generate(5, config.users, QDate(2023, 11, 2), 3);
    QVERIFY(line->create(config, appDir->path()));
    QString archive = appDir->filePath(QStringLiteral("calls.sqlite"));
    if (brokenArchive)
        QVERIFY(writeBytes(archive, QByteArray(4096, 'x')));
    QStringList args { appDir->filePath(QStringLiteral("calls.txt")),
        QStringLiteral("--then-clear"), QStringLiteral("--archive"), archive };
    if (!code.isEmpty())
        args << QStringLiteral("--code") << code;
    QString err;
    QCOMPARE(tool(args, &err), exitCode);
    QCOMPARE(line->sim->resets(), exitCode == 0 ? 1 : 0);
    QCOMPARE(line->sim->records().size(), exitCode == 0 ? 0 : 5);
    if (exitCode == 0)
        QCOMPARE(archivedCalls(archive), 5);
    else
        QVERIFY2(err.contains(QStringLiteral("not cleared")), qPrintable(err));
}

QTEST_MAIN(TestDownloadLine)
#include "tst_download_line.moc"
