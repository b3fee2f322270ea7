// The device list and vocardctl collect as a script runs them, against
// simulators in this process on pseudo-terminals linked as ports/COM<n> of an
// application folder: a device that answers, one that stays silent because
// the code is wrong, and a port that is not there.

#include "archive/callarchive.h"
#include "base/textfile.h"
#include "callrecords.h"
#include "ctl/collection.h"
#include "pseudoterminal.h"
#include "support/files.h"
#include "vocardsimulator.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

struct SimPort {
    std::unique_ptr<PseudoTerminal> pty;
    std::unique_ptr<VocardSimulator> sim;
    ~SimPort() { sim.reset(); }
};

} // namespace

class TestCollectLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void threeDevicesOneGood();
    void thenClearOnlyWhatIsArchived();
    void aPortHeldByAnotherCollection();
    void stoppedCollectionKeepsWhatFinished();
    void listKeepsTheSingleDeviceOfToday();
    void listEditedFromTheCommandLine();

private:
    Run ctl(const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess p;
        QSignalSpy finished(&p, &QProcess::finished);
        p.start(QStringLiteral(VOCARD_CTL_PROGRAM),
            arguments + QStringList { QStringLiteral("--app-dir"), dir->path() });
        if (!p.waitForStarted(10000))
            return {};
        p.write(input);
        p.closeWriteChannel();
        if (finished.isEmpty() && !finished.wait(60000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()) };
    }
    bool simulate(int com, const SimulatorConfig &config)
    {
        auto port = std::make_unique<SimPort>();
        port->pty = std::make_unique<PseudoTerminal>();
        if (!port->pty->create())
            return false;
        QString error;
        if (!SimHost::linkPort(dir->filePath(QStringLiteral("ports/COM%1").arg(com)),
                port->pty->slavePath(), &error))
            return false;
        port->sim = std::make_unique<VocardSimulator>(port->pty.get(), config);
        sims << std::shared_ptr<SimPort>(std::move(port));
        return true;
    }
    // Good on COM5 (its register: records), Wrong on COM6 (another code),
    // Gone on COM7 (no port there).
    bool threeDevices(const QList<QByteArray> &records)
    {
        SimulatorConfig good;
        good.records = records;
        SimulatorConfig wrong;
        wrong.accessCode = QStringLiteral("97");
        wrong.records = records;
        return simulate(5, good) && simulate(6, wrong)
            && writeBytes(dir->filePath(QStringLiteral("Devices.ini")),
                "[Good]\nsite=Head office\nport=COM5\nusers=8\n"
                "[Wrong]\nport=COM6\n"
                "[Gone]\nport=COM7\narchive=Gone away\n");
    }
    QStringList fast() const
    {
        return { QStringLiteral("--year"), QStringLiteral("2023"),
            QStringLiteral("--repeat-interval"), QStringLiteral("300"),
            QStringLiteral("--answer-timeout"), QStringLiteral("800") };
    }
    QString archivePath() const { return CallArchive::defaultLocation(dir->path()); }
    // The summary line of a device.
    static QString lineOf(const QString &out, const QString &device)
    {
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (line.startsWith(device + QLatin1Char(' ')))
                return line.simplified();
        return {};
    }

    std::unique_ptr<QTemporaryDir> dir;
    QList<std::shared_ptr<SimPort>> sims;
};

void TestCollectLine::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    const QDir from(QStringLiteral(VOCARD_LANGUAGES_DIR));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("Languages")));
    for (const QString &name : from.entryList({ QStringLiteral("*.lan") }, QDir::Files))
        QVERIFY(
            QFile::copy(from.filePath(name), dir->filePath(QStringLiteral("Languages/") + name)));
    QVERIFY(TextFile::writeLinesAtomic(
        dir->filePath(QStringLiteral("Vocard.ini")), { "English.lan", "COM1", "8", "256" }));
}

void TestCollectLine::cleanup()
{
    sims.clear();
    dir.reset();
}

// The good device is archived exactly, the others are named with their
// causes, and the run ends with the worst device's code.
void TestCollectLine::threeDevicesOneGood()
{
    const QList<QByteArray> records = CallRecords::generate(120, 8, QDate(2023, 3, 1), 7);
    QVERIFY(threeDevices(records));
    const Run r = ctl(QStringList { QStringLiteral("collect") } + fast());
    QCOMPARE(r.code, 4); // silent (4) over the port that is not there (3)
    const QString good = lineOf(r.out, QStringLiteral("Good"));
    QVERIFY2(good == QStringLiteral("Good 120 120 %1 done").arg(good.section(' ', 3, 3))
            && good.section(' ', 3, 3).toInt() >= 0,
        qPrintable(r.out));
    QVERIFY2(lineOf(r.out, QStringLiteral("Wrong")).contains(QStringLiteral("failed (4)")),
        qPrintable(r.out + r.err));
    QVERIFY2(lineOf(r.out, QStringLiteral("Gone")).contains(QStringLiteral("failed (3)")),
        qPrintable(r.out + r.err));
    QCOMPARE(sims.at(1)->sim->ignoredBlocks(), 1);
    QCOMPARE(sims.at(0)->sim->resets(), 0);

    CallArchive archive;
    QVERIFY(archive.open(archivePath()));
    QCOMPARE(archive.devices(), QStringList { QStringLiteral("Good") });
    QList<QByteArray> archived;
    QVERIFY(archive.forEachCall([&](const ArchivedCall &c) {
        archived << c.raw;
        return true;
    }));
    QCOMPARE(archived, records);
    // The export of the good one, beside the settings; none of the others.
    QVERIFY(QFileInfo::exists(dir->filePath(QStringLiteral("Collected/Good.txt"))));
    QVERIFY(QFileInfo::exists(dir->filePath(QStringLiteral("Collected/Good.bin"))));
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("Collected/Wrong.txt"))));

    // A second collection finds nothing new, and the list tells the last download.
    const Run again = ctl(QStringList { QStringLiteral("collect"), QStringLiteral("--devices"),
                              QStringLiteral("good") }
        + fast());
    QCOMPARE(again.code, 0);
    QVERIFY2(lineOf(again.out, QStringLiteral("Good")).startsWith(QStringLiteral("Good 120 0 0 ")),
        qPrintable(again.out));
    QVERIFY(lineOf(again.out, QStringLiteral("Wrong")).isEmpty());
    const Run listed = ctl({ QStringLiteral("devices"), QStringLiteral("--json") });
    QCOMPARE(listed.code, 0);
    const QJsonArray devices = QJsonDocument::fromJson(listed.out.toUtf8())
                                   .object()
                                   .value(QStringLiteral("devices"))
                                   .toArray();
    QCOMPARE(devices.size(), 3);
    const QJsonObject first = devices.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("site")).toString(), QStringLiteral("Head office"));
    QCOMPARE(first.value(QStringLiteral("lastDownload")).toObject().value("records").toInt(), 120);
    QCOMPARE(first.value(QStringLiteral("lastDownload")).toObject().value("calls").toInt(), 0);
    QVERIFY(devices.at(1).toObject().value(QStringLiteral("lastDownload")).isNull());
    QCOMPARE(devices.at(2).toObject().value(QStringLiteral("archiveName")).toString(),
        QStringLiteral("Gone away"));
}

// --then-clear clears the register of the device whose calls are all in the
// archive, and no other.
void TestCollectLine::thenClearOnlyWhatIsArchived()
{
    QVERIFY(threeDevices(CallRecords::generate(30, 8, QDate(2023, 3, 1), 3)));
    const Run r = ctl(QStringList { QStringLiteral("collect"), QStringLiteral("--then-clear"),
                          QStringLiteral("--parallel"), QStringLiteral("1") }
        + fast());
    QCOMPARE(r.code, 4);
    QVERIFY2(lineOf(r.out, QStringLiteral("Good")).endsWith(QStringLiteral("register cleared")),
        qPrintable(r.out + r.err));
    QTRY_COMPARE(sims.at(0)->sim->resets(), 1);
    QCOMPARE(sims.at(1)->sim->resets(), 0);
    CallArchive archive;
    QVERIFY(archive.open(archivePath()));
    QCOMPARE(archive.callCount(), 30);
}

// A port another collection holds is not opened: the device waits its turn,
// and is named when the wait runs out.
void TestCollectLine::aPortHeldByAnotherCollection()
{
    QVERIFY(threeDevices(CallRecords::generate(10, 8, QDate(2023, 3, 1), 3)));
    QLockFile held(Collection::lockPath(QStringLiteral("COM5")));
    QVERIFY(held.tryLock(0));
    const Run r
        = ctl(QStringList { QStringLiteral("collect"), QStringLiteral("--devices"),
                  QStringLiteral("Good"), QStringLiteral("--archive-wait"), QStringLiteral("0") }
            + fast());
    QCOMPARE(r.code, 3);
    QVERIFY2(lineOf(r.out, QStringLiteral("Good")).contains(QStringLiteral("in use")),
        qPrintable(r.out));
    QCOMPARE(sims.at(0)->sim->bytesHandled(), 0);
    held.unlock();
    QCOMPARE(ctl(QStringList { QStringLiteral("collect"), QStringLiteral("--devices"),
                     QStringLiteral("Good") }
                 + fast())
                 .code,
        0);
}

// A collection the system stops (SIGTERM) keeps the devices it finished in
// the archive and names the one that did not finish.
void TestCollectLine::stoppedCollectionKeepsWhatFinished()
{
    SimulatorConfig quick;
    quick.records = CallRecords::generate(5, 8, QDate(2023, 3, 1), 3);
    SimulatorConfig slow;
    slow.records = CallRecords::generate(400, 8, QDate(2023, 3, 1), 4);
    slow.paceBaud = 1200; // some 60 s for the whole register
    QVERIFY(simulate(5, quick) && simulate(6, slow));
    QVERIFY(writeBytes(
        dir->filePath(QStringLiteral("Devices.ini")), "[Quick]\nport=COM5\n[Slow]\nport=COM6\n"));
    QProcess p;
    QSignalSpy finished(&p, &QProcess::finished);
    p.start(QStringLiteral(VOCARD_CTL_PROGRAM),
        QStringList { QStringLiteral("collect"), QStringLiteral("--app-dir"), dir->path() }
            + fast());
    QVERIFY(p.waitForStarted(10000));
    // Once Quick is in the archive and Slow is under way.
    QTRY_VERIFY_WITH_TIMEOUT(sims.at(0)->sim->completed(VocardSimulator::Download) == 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(sims.at(1)->sim->bytesSent() > 200, 30000);
    QTest::qWait(500);
    p.terminate();
    QVERIFY(finished.wait(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(
        lineOf(out, QStringLiteral("Quick")).endsWith(QStringLiteral(" done")), qPrintable(out));
    QVERIFY2(lineOf(out, QStringLiteral("Slow")).endsWith(QStringLiteral("did not finish")),
        qPrintable(out));
    QVERIFY2(err.contains(QStringLiteral("not finished: Slow.")), qPrintable(err));
    CallArchive archive;
    QVERIFY(archive.open(archivePath()));
    QCOMPARE(archive.devices(), QStringList { QStringLiteral("Quick") });
    QCOMPARE(archive.callCount(), 5);
}

// A list whose one device is the settings' own changes nothing: the commands
// without --device still take the settings, and --device takes the entry.
void TestCollectLine::listKeepsTheSingleDeviceOfToday()
{
    QVERIFY(simulate(5, SimulatorConfig()));
    QVERIFY(TextFile::writeLinesAtomic(
        dir->filePath(QStringLiteral("Vocard.ini")), { "English.lan", "COM5", "8", "256" }));
    QCOMPARE(
        ctl({ QStringLiteral("devices"), QStringLiteral("add"), QStringLiteral("Vocard") }).code,
        0);
    QCOMPARE(readBytes(dir->filePath(QStringLiteral("Devices.ini"))),
        QByteArray("# The devices of this PC (Vocard). The access codes are not here: the "
                   "system keeps them.\n\n[Vocard]\nport=COM5\nusers=8\nmodel=older\n"
                   "config=0x00\n"));
    QCOMPARE(ctl({ QStringLiteral("clock") }).code, 0);
    QCOMPARE(
        ctl({ QStringLiteral("clock"), QStringLiteral("--device"), QStringLiteral("Vocard") }).code,
        0);
    QCOMPARE(sims.at(0)->sim->completed(VocardSimulator::Clock), 2);
    // The settings point elsewhere now: the entry still finds the device.
    QVERIFY(TextFile::writeLinesAtomic(
        dir->filePath(QStringLiteral("Vocard.ini")), { "English.lan", "COM9", "8", "256" }));
    QCOMPARE(
        ctl({ QStringLiteral("clock"), QStringLiteral("--device"), QStringLiteral("vocard") }).code,
        0);
    QCOMPARE(ctl({ QStringLiteral("clock") }).code, 3);
    const Run listed = ctl({ QStringLiteral("devices") });
    QCOMPARE(listed.code, 0);
    QVERIFY2(lineOf(listed.out, QStringLiteral("Vocard")).contains(QStringLiteral("COM5")),
        qPrintable(listed.out));
    // The clock settings are noted in the archive for the list.
    const Run json = ctl({ QStringLiteral("devices"), QStringLiteral("--json") });
    const QJsonObject device = QJsonDocument::fromJson(json.out.toUtf8())
                                   .object()
                                   .value(QStringLiteral("devices"))
                                   .toArray()
                                   .at(0)
                                   .toObject();
    const QDateTime clock
        = QDateTime::fromString(device.value(QStringLiteral("lastClock")).toString(), Qt::ISODate);
    QVERIFY2(qAbs(clock.secsTo(QDateTime::currentDateTimeUtc())) < 120, qPrintable(json.out));
    QVERIFY(device.value(QStringLiteral("lastDownload")).isNull());
}

// add, set and remove keep the list from a script; what is wrong is refused
// and leaves the file as it was.
void TestCollectLine::listEditedFromTheCommandLine()
{
    const auto devices = [this](QStringList args) {
        return ctl(QStringList { QStringLiteral("devices") } + args).code;
    };
    QCOMPARE(devices({ "add", "Floor 1", "--port", "COM3", "--users", "16", "--model14", "--config",
                 "0x05", "--site", "Milan" }),
        0);
    QCOMPARE(devices({ "add", "floor 1" }), 2); // the name is taken, in any case
    QCOMPARE(devices({ "add", "a,b" }), 2);
    QCOMPARE(devices({ "set", "Nowhere", "--port", "COM4" }), 2);
    QCOMPARE(devices({ "frobnicate", "x" }), 2);
    QCOMPARE(devices({ "set", "FLOOR 1", "--port", "/dev/ttyUSB0", "--archive-name", "F1" }), 0);
    QCOMPARE(readBytes(dir->filePath(QStringLiteral("Devices.ini"))),
        QByteArray("# The devices of this PC (Vocard). The access codes are not here: the "
                   "system keeps them.\n\n[Floor 1]\nsite=Milan\nport=/dev/ttyUSB0\nusers=16\n"
                   "model=1.4\nconfig=0x05\narchive=F1\n"));
    QCOMPARE(devices({ "add", "Floor 2", "--users", "12" }), 2);
    QCOMPARE(devices({ "remove", "floor 1" }), 0);
    QCOMPARE(readBytes(dir->filePath(QStringLiteral("Devices.ini"))),
        QByteArray("# The devices of this PC (Vocard). The access codes are not here: the "
                   "system keeps them.\n"));
    // An empty list is no list to collect from.
    QCOMPARE(ctl({ QStringLiteral("collect") }).code, 2);
    // A file that cannot be read as a list is never replaced by one.
    const QByteArray huge(5 * 1024 * 1024, '#');
    QVERIFY(writeBytes(dir->filePath(QStringLiteral("Devices.ini")), huge));
    const Run refused
        = ctl({ QStringLiteral("devices"), QStringLiteral("add"), QStringLiteral("X") });
    QCOMPARE(refused.code, 6);
    QVERIFY2(refused.err.contains(QStringLiteral("cannot be read")), qPrintable(refused.err));
    QCOMPARE(readBytes(dir->filePath(QStringLiteral("Devices.ini"))), huge);
}

QTEST_GUILESS_MAIN(TestCollectLine)
#include "tst_collect_line.moc"
