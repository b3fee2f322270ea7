// vocardctl as a script runs it: every command and exit code against the
// simulator (in this process, on a pseudo-terminal linked as COM5 in the
// application folder given with --app-dir).

#include "archive/callarchive.h"
#include "archive/uploadedrights.h"
#include "base/activitylog.h"
#include "ctl/ctlkeys.h"
#include "lang/languagefile.h"
#include "lang/stringhe.h"
#include "rights/rightsfile.h"
#include "rights/rightstables.h"
#include "simapp.h"

#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The path is a string macro set at build time, so the tests run the program the build names
// rather than one found on PATH.
const QString kProgram = QStringLiteral(VOCARD_CTL_PROGRAM);

// The default code of -1 stays when the program did not start or had to be killed after 30
// seconds, and -2 means it ended by a signal. Neither equals an exit code a test expects, so such
// a run fails its comparison.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Runs vocardctl while this process's event loop keeps the simulator going.
Run vocardctl(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess p;
    // Connected before start(), so an end that comes during waitForStarted() is still recorded.
    QSignalSpy finished(&p, &QProcess::finished);
    p.start(kProgram, arguments);
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    // The channel closes once the input is written. A run without input therefore meets end of
    // file at once instead of waiting for a keyboard.
    p.closeWriteChannel();
    // The spy waits in an event loop, which the simulator needs in order to answer;
    // QProcess::waitForFinished() would block this thread and the simulator with it. The isEmpty()
    // test comes first because wait() looks for a further signal and would time out on one already
    // received.
    if (finished.isEmpty() && !finished.wait(30000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
        QString::fromLocal8Bit(p.readAllStandardOutput()),
        QString::fromLocal8Bit(p.readAllStandardError()) };
}

// Builds tables in which each entry has its own values, so a swapped or missing entry shows up in
// a comparison. Entry 3, row 2 gets 3 * 977 + 2 = "2933" in the first table and 3 * 31 + 2 = "*95"
// in the second. Row 9 is left alone, which the dry-run test uses for an addition.
RightsTables rightsFor(int users)
{
    Stringhe texts;
    RightsTables t;
    t.ImpostaNumUtenti(quint8(users), texts);
    // Runs up to and including users: entry 0 stands for everyone, so 8 users make 9 entries.
    for (int v = 0; v <= users; ++v)
        for (int r = 1; r <= 8; ++r) {
            t.setDirittiUtente(v, 1, r, QString::number(v * 977 + r));
            t.setDirittiUtente(v, 2, r, QStringLiteral("*%1").arg(v * 31 + r));
        }
    return t;
}

} // namespace

// Each test that needs a device calls start() for its own simulator and application folder, runs
// vocardctl as a child process, then checks the exit code, the two output streams and what the
// device received. No state passes from one test or data row to the next.
class TestVocardCtlLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, also when a check returned
    // early, so the next start() finds nothing left over.
    void cleanup() { app.reset(); }

    void helpDocumentsEverything();
    void badArguments_data();
    void badArguments();
    void portsListsTheSimulator();
    void uploadTakesTheSettings();
    void uploadRefusesAWrongImage();
    void uploadDryRunShowsTheChanges();
    void uploadIsArchived_data();
    void uploadIsArchived();
    void unreadableFiles_data();
    void unreadableFiles();
    void clock_data();
    void clock();
    void resetWithYes();
    void codeFromStandardInput();
    void codeOnTheCommandLineWarns_data();
    void codeOnTheCommandLineWarns();
    void echoComesBackAfterCtrlC();
    void deviceSilent_data();
    void deviceSilent();
    void deviceRefuses();
    void portCannotBeOpened();
    void messagesInTheChosenLanguage_data();
    void messagesInTheChosenLanguage();
    void argumentErrorsInTheChosenLanguage();

private:
    // Has to succeed before withApp(), file() or heard() is used, since they dereference app. The
    // number of users, the model and the configuration byte are what the application folder
    // stores; config describes the device, so a test can make the two differ.
    bool start(const SimulatorConfig &config = SimulatorConfig(), int users = 8,
        bool model14 = false, quint8 configByte = 0, bool refusing = false)
    {
        app = std::make_unique<SimApp>();
        app->refusing = refusing;
        return app->create(config, users, model14, configByte);
    }
    // Takes the list by value, so a caller can use the same arguments for several runs.
    QStringList withApp(QStringList arguments) const
    {
        return arguments << QStringLiteral("--app-dir") << app->appDir();
    }
    QString file(const QString &name) const { return app->appDir() + QLatin1Char('/') + name; }
    // Bytes that reached the device end, counted by the simulator or, when there is none, from the
    // raw bytes received. Zero means that vocardctl sent nothing.
    qint64 heard() const { return app->sim ? app->sim->bytesHandled() : app->received.size(); }

    std::unique_ptr<SimApp> app;
};

void TestVocardCtlLine::helpDocumentsEverything()
{
    // Run without start() and --app-dir: the help must not depend on an application folder or a
    // device.
    const Run r = vocardctl({ QStringLiteral("--help") });
    QCOMPARE(r.code, 0);
    for (const char *word : { "ports", "upload", "clock", "reset", "--port", "--code", "--users",
             "--model14", "--older", "--config", "--lang", "--yes", "--app-dir", "--answer-timeout",
             "--resend-interval", "--give-up", "--dry-run", "--archive", "--device" })
        QVERIFY2(r.out.contains(QLatin1String(word)), word);
    // The line break and the spaces around the number make this match only an entry of the exit
    // code list, not a digit elsewhere in the text.
    for (int code = 0; code <= 8; ++code)
        QVERIFY2(r.out.contains(QStringLiteral("\n  %1  ").arg(code)),
            qPrintable(QString::number(code)));
}

void TestVocardCtlLine::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no command") << QStringList {};
    QTest::newRow("unknown command") << QStringList { "frobnicate" };
    QTest::newRow("unknown option") << QStringList { "clock", "--fast" };
    QTest::newRow("users 12") << QStringList { "clock", "--users", "12" };
    QTest::newRow("both models") << QStringList { "clock", "--model14", "--older" };
    // One more than a byte can hold. The next row tests the same limit in hexadecimal, 0x1FF being
    // 511.
    QTest::newRow("config 256") << QStringList { "clock", "--config", "256" };
    QTest::newRow("config 0x1FF") << QStringList { "clock", "--config", "0x1FF" };
    QTest::newRow("code with a letter") << QStringList { "clock", "--code", "12a4" };
    QTest::newRow("code of 8 digits") << QStringList { "clock", "--code", "12345678" };
    QTest::newRow("port word") << QStringList { "clock", "--port", "serial" };
    QTest::newRow("port 0") << QStringList { "clock", "--port", "COM0" };
    QTest::newRow("timeout 0") << QStringList { "clock", "--answer-timeout", "0" };
    QTest::newRow("reset without --yes") << QStringList { "reset" };
    QTest::newRow("--yes on clock") << QStringList { "clock", "--yes" };
    QTest::newRow("upload without a file") << QStringList { "upload" };
    QTest::newRow("clock with an argument") << QStringList { "clock", "now" };
    QTest::newRow("no language") << QStringList { "clock", "--lang", " " };
}

// Refused before the device is touched.
void TestVocardCtlLine::badArguments()
{
    QFETCH(QStringList, arguments);
    QVERIFY(start());
    const Run r = vocardctl(withApp(arguments));
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains(QLatin1String("vocardctl:")));
    // Bytes written to the pseudo-terminal may still be unread when the program ends. The wait
    // runs the event loop for 50 ms so that they would be counted; checking heard() at once could
    // miss them.
    QVERIFY(!QTest::qWaitFor([&] { return heard() > 0; }, 50));
}

void TestVocardCtlLine::portsListsTheSimulator()
{
    QVERIFY(start());
    const Run r = vocardctl(withApp({ QStringLiteral("ports") }));
    QCOMPARE(r.code, 0);
    // Compares whole lines, so a longer name that merely contains COM5 does not pass.
    QVERIFY2(r.out.split(QLatin1Char('\n')).contains(QStringLiteral("COM5")), qPrintable(r.out));
    QVERIFY(r.err.isEmpty());
}

// Port, number of users and language from Vocard.ini; the device receives the
// images the window would build from the same file.
void TestVocardCtlLine::uploadTakesTheSettings()
{
    SimulatorConfig config;
    config.users = 16;
    // The device turns down some of what it is sent, and the upload must still end with code 0 and
    // complete images.
    config.refuseEvery = 9;
    // Both the device and the stored settings have 16 users. The command line below gives neither
    // users nor port, so the run succeeds only if they are read from the settings.
    QVERIFY(start(config, 16));
    const RightsTables written = rightsFor(16);
    QVERIFY(RightsFile::SalvaNumeri(file(QStringLiteral("rights.tel")), written));

    const Run r
        = vocardctl(withApp({ QStringLiteral("upload"), file(QStringLiteral("rights.tel")) }));
    QCOMPARE(r.code, 0);
    RightsTables expected = written;
    // The images are built here from the tables in memory, in entry order, and CreaTabUte() has to
    // run before TabUte() is asked for them. The comparison thus covers saving, loading and
    // sending together.
    expected.CreaTabUte();
    QByteArray images;
    for (int v = 0; v < expected.NumVoci(); ++v)
        images += expected.TabUte(v);
    QCOMPARE(app->sim->images(), images);
    QVERIFY(r.err.contains(Stringhe().Finito()));
    QVERIFY(r.err.contains(QLatin1String("progress 50%"))); // plain lines: not a terminal
    // Progress and messages belong on standard error; a script that captures standard output gets
    // nothing from an upload.
    QVERIFY(r.out.isEmpty());
}

void TestVocardCtlLine::uploadRefusesAWrongImage()
{
    QVERIFY(start());
    RightsTables t = rightsFor(8);
    t.setDirittiUtente(4, 2, 1, QStringLiteral("0123456789*#ABC0")); // 16 symbols
    // Saving accepts the long code, so it is the upload that has to notice it.
    QVERIFY(RightsFile::SalvaNumeri(file(QStringLiteral("long.tel")), t));
    const Run r
        = vocardctl(withApp({ QStringLiteral("upload"), file(QStringLiteral("long.tel")) }));
    // Differs from code 6, which is for a file that cannot be read: this one loads, but its
    // contents cannot be turned into an image.
    QCOMPARE(r.code, 7);
    QVERIFY2(r.err.contains(QLatin1String("row 1")), qPrintable(r.err));
    QVERIFY(!QTest::qWaitFor([&] { return heard() > 0; }, 50));
}

// The difference against the set last uploaded to the device, from the archive
// alone: no port is opened (a port that does not exist would fail the run).
void TestVocardCtlLine::uploadDryRunShowsTheChanges()
{
    QVERIFY(start());
    const QString archive = file(QStringLiteral("calls.sqlite"));
    const QString device = QStringLiteral("Sede 2");
    const QStringList dryRun { QStringLiteral("upload"), QStringLiteral("--dry-run"),
        file(QStringLiteral("new.tel")), QStringLiteral("--archive"), archive,
        QStringLiteral("--device"), device, QStringLiteral("--port"),
        QStringLiteral("/dev/vocard-no-such-port") };
    RightsTables newer = rightsFor(8);
    // Two edits, one of each kind. Row 9 of user 3 was empty, so it is reported as "+0039"; row 8
    // of entry 0 held 0 * 31 + 8 = "*8" and is now empty, so it is reported as "-*8".
    newer.setDirittiUtente(3, 1, 9, QStringLiteral("0039"));
    newer.setDirittiUtente(0, 2, 8, QString());
    QVERIFY(RightsFile::SalvaNumeri(file(QStringLiteral("new.tel")), newer));

    // An archive that is not there yet holds no earlier upload, and stays not there.
    Run r = vocardctl(withApp(dryRun));
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("No earlier upload to Sede 2."));
    // Opening an SQLite database normally creates the file, so a dry run has to look for the
    // archive before opening it.
    QVERIFY(!QFileInfo::exists(archive));

    {
        // The block destroys this archive object before vocardctl opens the same file.
        CallArchive a;
        QVERIFY(a.open(archive));
        QVERIFY(a.storeRightsSet(device, UploadedRights::fileText(rightsFor(8)),
            QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC)));
    }
    r = vocardctl(withApp(dryRun));
    QCOMPARE(r.code, 0);
    const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
    // One heading and the two changed lists; entries without a difference are not printed.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("Changes against the last upload to Sede 2 (")),
        qPrintable(r.out));
    QCOMPARE(lines.at(1),
        QStringLiteral("Everyone (%1), preselection codes: -*8").arg(newer.NomiUtenti(0)));
    QCOMPARE(lines.at(2), QStringLiteral("User 3 (%1), prefixes: +0039").arg(newer.NomiUtenti(3)));
    QCOMPARE(heard(), 0);
    CallArchive a;
    QVERIFY(a.open(archive));
    // The dry run stored nothing: the last set is still the older one, not new.tel.
    QCOMPARE(a.lastRightsSet(device)->content, UploadedRights::fileText(rightsFor(8)));

    // An archive that cannot be read: said on standard error, code 9.
    a.close();
    QFile broken(archive);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // WriteOnly has emptied the file, so these bytes replace the whole database. They do not begin
    // with the SQLite header, and the file can't be read as one.
    broken.write(QByteArray(4096, 'x'));
    // Writes out the buffered bytes before the other process reads the file.
    broken.close();
    r = vocardctl(withApp(dryRun));
    QCOMPARE(r.code, 9);
    QVERIFY2(r.err.contains(QStringLiteral("calls.sqlite")), qPrintable(r.err));
}

void TestVocardCtlLine::uploadIsArchived_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("brokenArchive");
    QTest::addColumn<int>("exitCode");
    // Code 9 is kept for an upload that worked but could not be archived, so a script can tell it
    // from code 4, where the device did not take the set.
    QTest::newRow("uploaded and archived") << false << false << 0;
    QTest::newRow("upload fails: nothing archived") << true << false << 4;
    QTest::newRow("archive fails: the upload stands") << false << true << 9;
}

// A set the device took is archived with its names; the archive never stops an upload.
void TestVocardCtlLine::uploadIsArchived()
{
    QFETCH(bool, silent);
    QFETCH(bool, brokenArchive);
    QFETCH(int, exitCode);
    SimulatorConfig config;
    config.silent = silent;
    QVERIFY(start(config));
    const QString archive = file(QStringLiteral("calls.sqlite"));
    if (brokenArchive) {
        QFile broken(archive);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, 'x'));
    }
    RightsTables t = rightsFor(8);
    t.setNomeUtente(2, QStringLiteral("Rossi"));
    QVERIFY(RightsFile::SalvaNumeri(file(QStringLiteral("rights.tel")), t));
    // The short waits let the silent row give up quickly. No --device is given, so the set is
    // expected under the default device name.
    const Run r = vocardctl(withApp({ QStringLiteral("upload"), file(QStringLiteral("rights.tel")),
        QStringLiteral("--archive"), archive, QStringLiteral("--answer-timeout"),
        QStringLiteral("200"), QStringLiteral("--give-up"), QStringLiteral("600") }));
    QCOMPARE(r.code, exitCode);
    if (brokenArchive) {
        // The device took the whole set although the archive was unusable.
        QCOMPARE(app->sim->completed(VocardSimulator::Upload), 1);
        QVERIFY2(r.err.contains(QStringLiteral("not archived")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("calls.sqlite")), qPrintable(r.err));
        return;
    }
    CallArchive a;
    // Opening also succeeds when the failed upload left no archive file, as a new one is created;
    // the check below then finds no set in it.
    QVERIFY(a.open(archive));
    const auto last = a.lastRightsSet(CallArchive::defaultDevice());
    QCOMPARE(bool(last), !silent);
    if (silent)
        return;
    // The archived text must equal the saved file byte for byte. If the file cannot be opened, the
    // lambda gives an empty array, which does not match a stored set.
    QCOMPARE(last->content.toUtf8(), [&] {
        QFile f(file(QStringLiteral("rights.tel")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    QCOMPARE(a.entryNames(CallArchive::defaultDevice()).value(2), QStringLiteral("Rossi"));
    // The 8 users and the entry for everyone.
    QCOMPARE(a.entryNames(CallArchive::defaultDevice()).size(), 9);
}

void TestVocardCtlLine::unreadableFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("missing rights file") << QStringList { "upload", "/nonexistent/rights.tel" };
    // --yes is given so that the run gets past the confirmation check, which would end it with
    // code 2 before the language matters.
    QTest::newRow("missing language") << QStringList { "reset", "--yes", "--lang", "Klingon.lan" };
    QTest::newRow("missing language path")
        << QStringList { "reset", "--yes", "--lang", "../English.lan" };
}

void TestVocardCtlLine::unreadableFiles()
{
    QFETCH(QStringList, arguments);
    QVERIFY(start());
    const Run r = vocardctl(withApp(arguments));
    QCOMPARE(r.code, 6);
    QVERIFY(!QTest::qWaitFor([&] { return heard() > 0; }, 50));
}

void TestVocardCtlLine::clock_data()
{
    QTest::addColumn<bool>("storedModel14");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("deviceModel14");
    QTest::addColumn<int>("configByte"); // -1: none sent
    // deviceModel14 is the model vocardctl is expected to address, and the simulator is set to it.
    // Where it differs from storedModel14, an option has to override the stored model.
    QTest::newRow("model and byte from Vocard.ini") << true << QStringList {} << true << 0x81;
    QTest::newRow("--config over Vocard.ini")
        << true << QStringList { "--config", "0x5A" } << true << 0x5A;
    QTest::newRow("--older over Vocard.ini") << true << QStringList { "--older" } << false << -1;
    // Decimal 200 is 0xC8; the rows above give the byte in hexadecimal.
    QTest::newRow("--model14 and decimal --config over Vocard.ini")
        << false << QStringList { "--model14", "--config", "200" } << true << 200;
}

void TestVocardCtlLine::clock()
{
    QFETCH(bool, storedModel14);
    QFETCH(QStringList, arguments);
    QFETCH(bool, deviceModel14);
    QFETCH(int, configByte);
    SimulatorConfig config;
    config.model14 = deviceModel14;
    // Every row stores 0x81, so another byte in the frame can only have come from --config.
    QVERIFY(start(config, 8, storedModel14, 0x81));

    // Read before the run. If the year changes meanwhile, the frame carries the next one, which
    // the check below allows.
    const int year = QDate::currentDate().year();
    const Run r = vocardctl(withApp(QStringList { QStringLiteral("clock") } + arguments));
    QCOMPARE(r.code, 0);
    const QByteArray frame = app->sim->clockFrame();
    // The configuration byte makes the frame one byte longer, 8 instead of 7, and stands at index
    // 6, just before the last byte.
    QCOMPARE(frame.size(), configByte < 0 ? 7 : 8);
    // The first byte counts years from 1980, so 2024 is sent as 44.
    QVERIFY(quint8(frame.at(0)) + 1980 == year || quint8(frame.at(0)) + 1980 == year + 1);
    if (configByte >= 0)
        QCOMPARE(quint8(frame.at(6)), quint8(configByte));
    QVERIFY(r.err.contains(Stringhe().MessAggOraOK()));
}

void TestVocardCtlLine::resetWithYes()
{
    QVERIFY(start());
    const Run r = vocardctl(withApp({ QStringLiteral("reset"), QStringLiteral("--yes") }));
    QCOMPARE(r.code, 0);
    QCOMPARE(app->sim->resets(), 1);
    QVERIFY(r.err.contains(Stringhe().Finito()));
}

// The code read without echo from standard input, and never shown.
void TestVocardCtlLine::codeFromStandardInput()
{
    SimulatorConfig config;
    config.accessCode = QStringLiteral("4321");
    QVERIFY(start(config));
    const Run r = vocardctl(withApp({ QStringLiteral("reset"), QStringLiteral("--yes"),
                                QStringLiteral("--code"), QStringLiteral("-") }),
        "4321\n");
    QCOMPARE(r.code, 0);
    QCOMPARE(app->sim->resets(), 1);
    QVERIFY(!r.err.contains(QLatin1String("4321")));
    QVERIFY(!r.out.contains(QLatin1String("4321")));

    // The same simulator gets a wrong code, this time with a Windows line ending. It does not
    // answer, which ends in code 4, and the code typed must not appear in the error text either.
    const Run wrong = vocardctl(
        withApp({ QStringLiteral("reset"), QStringLiteral("--yes"), QStringLiteral("--code"),
            QStringLiteral("-"), QStringLiteral("--answer-timeout"), QStringLiteral("200") }),
        "1234\r\n");
    QCOMPARE(wrong.code, 4);
    QVERIFY(!wrong.err.contains(QLatin1String("1234")));

    // A download waits for the device's answer as long as it is told (the
    // default is 1.5 s; a coarse timer may end 5 % early, never more).
    QElapsedTimer waited;
    waited.start();
    const Run slow = vocardctl(
        withApp({ QStringLiteral("download"), QStringLiteral("calls.txt"), QStringLiteral("--code"),
            QStringLiteral("-"), QStringLiteral("--answer-timeout"), QStringLiteral("4000") }),
        "1234\n");
    QCOMPARE(slow.code, 4);
    // With 4000 ms asked for, a timer 5% early still waits 3800 ms. The bound of 3000 lies between
    // that and the default of 1500, so it shows that the option was used without depending on
    // exact timing.
    QVERIFY2(waited.elapsed() >= 3000, qPrintable(QString::number(waited.elapsed())));
}

void TestVocardCtlLine::codeOnTheCommandLineWarns_data()
{
    QTest::addColumn<QStringList>("code");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("warned");
    QTest::newRow("--code 0000") << QStringList { "--code", "0000" } << QByteArray() << true;
    QTest::newRow("--code -") << QStringList { "--code", "-" } << QByteArray("0000\n") << false;
    QTest::newRow("no --code") << QStringList {} << QByteArray() << false;
}

// Other users of the machine can read a program's command line.
void TestVocardCtlLine::codeOnTheCommandLineWarns()
{
    QFETCH(QStringList, code);
    QFETCH(QByteArray, input);
    QFETCH(bool, warned);
    // The default simulator accepts both 0000 and no code at all, so each row ends with 0 and only
    // the warning differs.
    QVERIFY(start());
    const Run r = vocardctl(withApp(QStringList { "reset", "--yes" } + code), input);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err.contains(QLatin1String("warning")), warned);
    // The warning has to name the alternative, reading the code from standard input, and must not
    // repeat the code itself.
    QCOMPARE(r.err.contains(QLatin1String("--code -")), warned);
    QVERIFY(!r.err.contains(QLatin1String("0000")));
}

// Ctrl+C at the access-code prompt must not leave the terminal without echo.
void TestVocardCtlLine::echoComesBackAfterCtrlC()
{
    // A terminal of its own, apart from the simulator's. Echo is a setting of the terminal, not of
    // a process, so this side sees through slave what the child changes. Both ends stay open until
    // the last check.
    int master = -1;
    int slave = -1;
    char name[256] = {};
    QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
    const auto echoOn = [slave] {
        termios t {};
        return ::tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO) != 0;
    };
    // Echo has to be on at the start, or finding it on at the end would prove nothing.
    QVERIFY(echoOn());

    QProcess p;
    p.setStandardInputFile(QString::fromLocal8Bit(name));
    p.start(kProgram, { QStringLiteral("clock"), QStringLiteral("--code"), QStringLiteral("-") });
    QVERIFY(p.waitForStarted(10000));
    QString err;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Each read empties the buffer and the prompt may arrive in pieces, so the text is
            // collected across calls.
            err += QString::fromLocal8Bit(p.readAllStandardError());
            return err.contains(QLatin1String("Access code:"));
        },
        10000));
    // Polled because the prompt can be seen before echo is switched off. A signal sent too early
    // would find nothing to restore.
    QTRY_VERIFY_WITH_TIMEOUT(!echoOn(), 5000); // the prompt hides what is typed
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(10000));
    // Restoring the echo and then calling exit() would give NormalExit. The program must still die
    // from SIGINT, which is how a calling shell knows that it was interrupted.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit); // ended by the signal, as before
    QVERIFY(echoOn());
    ::close(slave);
    ::close(master);
}

void TestVocardCtlLine::deviceSilent_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("silent");
    // The device does not answer a wrong code, so to the PC it looks like a silent one and gives
    // the same exit code.
    QTest::newRow("wrong code, clock") << QStringList { "clock", "--code", "9999" } << false;
    QTest::newRow("silent device, reset") << QStringList { "reset", "--yes" } << true;
    // RIGHTS stands in for the file's path, which is unknown here: the data rows are built before
    // start() creates the folder.
    QTest::newRow("silent device, upload") << QStringList { "upload", "RIGHTS" } << true;
}

void TestVocardCtlLine::deviceSilent()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, silent);
    SimulatorConfig config;
    config.silent = silent;
    QVERIFY(start(config));
    QVERIFY(RightsFile::SalvaNumeri(file(QStringLiteral("rights.tel")), rightsFor(8)));
    arguments.replaceInStrings(QStringLiteral("RIGHTS"), file(QStringLiteral("rights.tel")));
    const Run r = vocardctl(withApp(arguments
        + QStringList {
            "--answer-timeout", "200", "--give-up", "600", "--resend-interval", "100" }));
    QCOMPARE(r.code, 4);
    // simplified() turns line breaks and runs of spaces into single spaces, so a message wrapped
    // over several lines still matches.
    QVERIFY2(r.err.simplified().contains(Stringhe().ErrCod()), qPrintable(r.err));
}

void TestVocardCtlLine::deviceRefuses()
{
    // The last argument puts a refusing device on the line. It does answer, which is why the run
    // ends with code 5 and not with 4 as for silence.
    QVERIFY(start(SimulatorConfig(), 8, false, 0, true));
    const Run r = vocardctl(withApp({ QStringLiteral("reset"), QStringLiteral("--yes") }));
    QCOMPARE(r.code, 5);
    // Shows that the refusal came from the device and not from a check made before sending.
    QVERIFY(!app->received.isEmpty());
}

void TestVocardCtlLine::portCannotBeOpened()
{
    QVERIFY(start());
    // The option overrides the stored port, which would have worked.
    const Run r = vocardctl(withApp({ QStringLiteral("clock"), QStringLiteral("--port"),
        QStringLiteral("/dev/vocard-no-such-port") }));
    QCOMPARE(r.code, 3);
    QVERIFY2(r.err.simplified().contains(Stringhe().MessErrSer()), qPrintable(r.err));
    QVERIFY2(r.err.contains("/dev/vocard-no-such-port: "), qPrintable(r.err));
}

void TestVocardCtlLine::messagesInTheChosenLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("file name") << "Italiano.lan";
    QTest::newRow("name in another case") << "italiano";
    // The leading slash only marks this row. The test replaces it with the application folder,
    // which does not exist yet when the rows are built.
    QTest::newRow("path") << "/Languages/Italiano.lan"; // in the application folder
}

void TestVocardCtlLine::messagesInTheChosenLanguage()
{
    QFETCH(QString, lang);
    QVERIFY(start());
    if (lang.startsWith(QLatin1Char('/')))
        lang = file(lang.mid(1));
    Stringhe italian;
    ActivityLog log;
    QVERIFY(CaricaLingua(italian, file(QStringLiteral("Languages/Italiano.lan")), log));
    // If the translation equalled the built-in text, the last check would pass without any
    // language loaded.
    QVERIFY(italian.Finito() != Stringhe().Finito());
    // The port is given by its device path here, so the run does not depend on the COM5 link.
    const Run r = vocardctl(withApp({ QStringLiteral("reset"), QStringLiteral("--yes"),
        QStringLiteral("--lang"), lang, QStringLiteral("--port"), app->slavePath() }));
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.contains(italian.Finito()), qPrintable(r.err));
}

// Refusals speak the language too, and only it.
void TestVocardCtlLine::argumentErrorsInTheChosenLanguage()
{
    QVERIFY(start());
    Stringhe italian;
    ActivityLog log;
    QVERIFY(CaricaLingua(italian, file(QStringLiteral("Languages/Italiano.lan")), log));
    using K = CtlKey;
    Run r = vocardctl(withApp({ QStringLiteral("clock"), QStringLiteral("--lang"),
        QStringLiteral("italiano"), QStringLiteral("--users"), QStringLiteral("7") }));
    QCOMPARE(r.code, 2);
    // The whole output is compared, not searched, so an extra line in another language fails. The
    // expected text is the general sentence with the message about users put in its placeholder.
    QCOMPARE(r.err.trimmed(),
        italian.extra().text(K::CtlVediAiuto).arg(italian.extra().text(K::CtlUtenti)));
    r = vocardctl(
        withApp({ QStringLiteral("reset"), QStringLiteral("--lang"), QStringLiteral("italiano") }));
    QCOMPARE(r.code, 2);
    QCOMPARE(r.err.trimmed(), italian.extra().text(K::CtlConfermaAzzera));
    // Guards the comparison above: had the language supplied the built-in text for this key, both
    // sides would be equal and nothing translated.
    QVERIFY(!r.err.contains(ExtraTexts::builtInText(K::CtlConfermaAzzera)));
}

// Creates a QCoreApplication, which gives the simulator its event loop without needing a display.
// The moc file is included after it because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_GUILESS_MAIN(TestVocardCtlLine)
#include "tst_vocardctl_line.moc"
