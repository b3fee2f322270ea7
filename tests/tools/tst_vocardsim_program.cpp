// The simulator program: its port link beside the application, its profile, and
// its ending.

#include "base/textfile.h"
#include "device/deviceprofile.h"
#include "device/qtserialportobject.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the simulator as a separate process and judges it from outside: by exit code, output, the
// link it makes under ports/, the state file, and bytes exchanged over that link. The tests share
// no state. Those that need an application directory make a temporary one, so they can run in any
// order. Where a link is expected, a test first waits for isPtyLink() and only then opens the port
// or ends a process.
const QString kProgram = QStringLiteral(VOCARD_SIM_PROGRAM);

// True only while the link leads to an existing terminal. A leftover link to /dev/pts/nonexistent
// has the right prefix but fails the last check, so polling goes on until the simulator has
// replaced it.
bool isPtyLink(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() && info.symLinkTarget().startsWith(QLatin1String("/dev/pts/"))
        && QFileInfo::exists(info.symLinkTarget());
}

} // namespace

class TestVocardSimProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpNamesEveryOption();
    void badOptionsAreRefused_data();
    void badOptionsAreRefused();
    void linkServesAndGoes();
    void endsWithWatchedProcess();
    void leavesAFileThatIsNoLink();
};

void TestVocardSimProgram::helpNamesEveryOption()
{
    QProcess p;
    p.start(kProgram, { QStringLiteral("--help") });
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
    // The option is also the failure message, so a failed run names the one missing from the help.
    for (const char *option : { "--app-dir", "--com", "--code", "--users", "--model14", "--older",
             "--records", "--records-file", "--refuse-every", "--partial-every", "--frame-delay",
             "--split-gap", "--lose-every", "--drop-byte-every", "--lose-reply-every",
             "--give-up-after", "--silent-after", "--silent", "--pace", "--state-file",
             "--exit-with-pid", "--verbose", "--profile" })
        QVERIFY2(help.contains(QLatin1String(option)), option);
}

// Qt Test pairs this with badOptionsAreRefused() by the _data suffix and runs that test once for
// each row.
void TestVocardSimProgram::badOptionsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("users") << QStringList { "--users", "24" };
    QTest::newRow("code with a letter") << QStringList { "--code", "12a4" };
    QTest::newRow("code too long") << QStringList { "--code", "12345678" };
    QTest::newRow("records not a number") << QStringList { "--records", "many" };
    // The two options contradict each other; the refusal is of the pair.
    QTest::newRow("both models") << QStringList { "--model14", "--older" };
    QTest::newRow("missing records file")
        << QStringList { "--records-file", "/nonexistent/records.txt" };
    QTest::newRow("lose every 0") << QStringList { "--lose-every", "0" };
    QTest::newRow("lose reply every 0") << QStringList { "--lose-reply-every", "0" };
    QTest::newRow("give up after nothing") << QStringList { "--give-up-after", "0" };
    QTest::newRow("negative delay") << QStringList { "--frame-delay", "-5" };
    QTest::newRow("unknown option") << QStringList { "--fast" };
}

void TestVocardSimProgram::badOptionsAreRefused()
{
    QFETCH(QStringList, arguments);
    QProcess p;
    p.start(kProgram, arguments);
    QVERIFY(p.waitForFinished(10000));
    // Exit code 2 means a bad command line; a link path that is already taken by a file gives 1.
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(!p.readAllStandardError().isEmpty());
}

void TestVocardSimProgram::linkServesAndGoes()
{
    QTemporaryDir appDir;
    const QString link = appDir.filePath(QStringLiteral("ports/COM3"));
    // A link left behind by an earlier run that did not end cleanly.
    QVERIFY(QDir().mkpath(appDir.filePath(QStringLiteral("ports"))));
    // QFile::link() makes no directories, so ports/ has to exist first.
    QVERIFY(QFile::link(QStringLiteral("/dev/pts/nonexistent"), link));

    // The profile beside the application sets the preamble.
    DeviceProfile profile = DeviceProfile::builtIn();
    // Sixteen bytes, saved before the simulator starts. The same array opens the frame written
    // below, so both sides must agree on it.
    profile.preamble = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10");
    QVERIFY(
        TextFile::writeLinesAtomic(appDir.filePath(DeviceProfile::fileName()), profile.toLines()));

    const QString state = appDir.filePath(QStringLiteral("state.txt"));
    QProcess sim;
    sim.start(kProgram,
        { "--app-dir", appDir.path(), "--com", "3", "--code", "4321", "--state-file", state });
    QVERIFY(sim.waitForStarted());
    // A started process has not necessarily made its link yet, so opening the port must wait for
    // this.
    QVERIFY(QTest::qWaitFor([&] { return isPtyLink(link); }, 10000));

    // The window's own port object finds it as COM3.
    QtSerialPortObject port(AppPaths { appDir.path() });
    port.setCommPort(3);
    QVERIFY(port.setSettings(QStringLiteral("115200,N,8,1")));
    QVERIFY2(port.open(), qPrintable(port.errorString()));
    // The frame is the 16 preamble bytes, the code one digit to a byte with the last digit first
    // (4321 becomes 04 03 02 01), then 02 for the reset.
    QVERIFY(port.write(profile.preamble + QByteArray::fromHex("0403020102"))); // code 4321, reset
    QVERIFY(QTest::qWaitFor([&] { return port.bytesWaiting() >= 1; }, 10000));
    QCOMPARE(port.read(), QByteArray(1, char(170)));
    // The reply and the state file are separate outputs, so the file is polled; until it can be
    // read, the empty result counts as not yet.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto lines = TextFile::readLines(state);
            return lines && lines->contains(QStringLiteral("reset yes"));
        },
        10000));
    port.close();

    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    // A process killed by an unhandled SIGTERM would be reported as CrashExit, so this shows that
    // the simulator handled the signal and left by itself.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    // Both checks are needed: exists() follows links and is false for a dangling one, while
    // isSymLink() would miss a plain file left at the path.
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(!QFileInfo::exists(link));
}

void TestVocardSimProgram::endsWithWatchedProcess()
{
    QTemporaryDir appDir;
    const QString link = appDir.filePath(QStringLiteral("ports/COM1"));
    QProcess window;
    window.start(QStringLiteral("sleep"), { QStringLiteral("60") });
    // processId() is 0 until the process has started, so this comes before the pid is passed on.
    QVERIFY(window.waitForStarted());

    QProcess sim;
    // No --com is given, so the link at COM1 also checks the default port number.
    sim.start(kProgram,
        { "--app-dir", appDir.path(), "--exit-with-pid", QString::number(window.processId()) });
    QVERIFY(sim.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return isPtyLink(link); }, 10000));

    window.kill();
    // A killed child keeps its pid as a zombie until its parent collects it, which this wait does.
    QVERIFY(window.waitForFinished(10000));
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestVocardSimProgram::leavesAFileThatIsNoLink()
{
    QTemporaryDir appDir;
    const QString path = appDir.filePath(QStringLiteral("ports/COM2"));
    QVERIFY(QDir().mkpath(appDir.filePath(QStringLiteral("ports"))));
    QVERIFY(TextFile::writeLinesAtomic(path, { QStringLiteral("not a link") }));

    QProcess sim;
    sim.start(kProgram, { "--app-dir", appDir.path(), "--com", "2" });
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 1);
    // An unreadable file becomes an empty list and fails the comparison, so the file must survive
    // with its text unchanged.
    QCOMPARE(TextFile::readLines(path).value_or(QStringList()),
        QStringList { QStringLiteral("not a link") });
}

// Needs no display, yet still provides the application object for the event processing in
// qWaitFor().
QTEST_GUILESS_MAIN(TestVocardSimProgram)
#include "tst_vocardsim_program.moc"
