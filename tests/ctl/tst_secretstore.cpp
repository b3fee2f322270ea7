// Where vocardctl takes a device's access code from: --code, the service's
// credential, the system's store of secrets, the default code; and what it
// says when no store can be reached. The system's store itself is tried
// against a real secret service by secretservice.sh (VOCARD_SECRET_SERVICE=1).

#include "ctl/session.h"
#include "settings/secretstore.h"
#include "support/files.h"

#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Answers every call with the result set, and counts them.
class FakeStore : public SecretStore {
public:
    // The count stays with the test, because the session takes over the store. It must outlive the
    // last call made to the store.
    explicit FakeStore(Result answer, int *calls)
        : m_answer(std::move(answer))
        , m_calls(calls)
    {
    }
    void read(const QString &, Done done) override { answer(done); }
    void write(const QString &, const QString &, Done done) override { answer(done); }
    void remove(const QString &, Done done) override { answer(done); }

private:
    // Counts the request at once, but answers later from the event loop, so a caller has to wait
    // for it as for a real store. The lambda holds its own copies of done and the result, and does
    // not need the store to exist by then.
    void answer(const Done &done)
    {
        ++*m_calls;
        const Result r = m_answer;
        QTimer::singleShot(0, [done, r] { done(r); });
    }
    Result m_answer;
    int *m_calls;
};

// Makes an asynchronous store call look like a plain one by running a local event loop until the
// answer comes. If none comes in 30 seconds, the preset Unavailable with "no answer" is returned.
SecretStore::Result waitFor(const std::function<void(SecretStore::Done)> &call)
{
    QEventLoop loop;
    SecretStore::Result out { SecretStore::Status::Unavailable, {}, QStringLiteral("no answer") };
    call([&](const SecretStore::Result &r) {
        out = r;
        loop.quit();
    });
    // The loop is the timer's context, so a timeout still pending when the loop is destroyed is
    // dropped.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return out;
}

// A code of -1 means that the program did not start or did not finish in time.
struct Run {
    int code = -1;
    QString err;
};

// Input written before the program is up is buffered by QProcess. Closing the channel then gives
// the program an end of file, so a read from standard input cannot wait forever.
Run ctl(const QStringList &args, const QByteArray &input, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VOCARD_CTL_PROGRAM), args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return {};
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardError()) };
}

} // namespace

// The fake store tests which source of the code wins, inside this process. The real program is run
// as a child for what it reports and keeps, first with no bus to reach, then against the system's
// store if that is asked for.
class TestSecretStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row too, so every row gets a fresh folder.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(writeBytes(dir->filePath(QStringLiteral("Devices.ini")), "[Floor 1]\nport=COM9\n"));
        // The second line is the default code. 7777 is used by no credential or store in these
        // tests, so seeing it means that the fallback was taken.
        QVERIFY(writeBytes(dir->filePath(QStringLiteral("Vocard.dev")),
            "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n7777\r\n"));
        // A row with a credential sets this for the whole process; the next row must start without
        // it.
        qunsetenv("CREDENTIALS_DIRECTORY");
    }
    void whereTheCodeComesFrom_data();
    void whereTheCodeComesFrom();
    void noStoreReachable();
    void systemStore();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

// The status travels as int and is cast back in the test. The last column is how many times the
// store must have been asked.
void TestSecretStore::whereTheCodeComesFrom_data()
{
    using S = SecretStore::Status;
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("credential"); // empty: none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("asked");
    const QStringList device { "--device", "Floor 1" };
    QTest::newRow("kept by the system") << device << "" << int(S::Done) << "1234"
                                        << "1234" << 1;
    QTest::newRow("none kept: the default") << device << "" << int(S::Missing) << ""
                                            << "7777" << 1;
    QTest::newRow("no store: the default") << device << "" << int(S::Unavailable) << ""
                                           << "7777" << 1;
    // The store did answer, but the code is dropped whole: the default is used, not the leading
    // 12.
    QTest::newRow("kept code not digits") << device << "" << int(S::Done) << "12ab"
                                          << "7777" << 1;
    QTest::newRow("credential first") << device << "4444" << int(S::Done) << "1234"
                                      << "4444" << 0;
    // A bad credential does not hand over to the store: 1234 is there, yet the default is used and
    // the store is not asked.
    QTest::newRow("credential not digits") << device << "x" << int(S::Done) << "1234"
                                           << "7777" << 0;
    // Devices.ini lists only Floor 1. An unknown name still configures, but gets the default code
    // without a question to the store.
    QTest::newRow("not a device of the list")
        << QStringList { "--device", "Other" } << "" << int(S::Done) << "1234"
        << "7777" << 0;
    QTest::newRow("no --device") << QStringList {} << "" << int(S::Done) << "1234"
                                 << "7777" << 0;
}

void TestSecretStore::whereTheCodeComesFrom()
{
    QFETCH(QStringList, options);
    QFETCH(QString, credential);
    QFETCH(int, status);
    QFETCH(QString, stored);
    QFETCH(QString, code);
    QFETCH(int, asked);
    // Declared outside the if, so that the folder still exists when accessCode() looks into it.
    QTemporaryDir credentials;
    if (!credential.isEmpty()) {
        // The file is named after the device, and the line end must not become part of the code.
        QVERIFY(writeBytes(credentials.filePath(QStringLiteral("vocard-code-Floor 1")),
            credential.toUtf8() + "\n"));
        qputenv("CREDENTIALS_DIRECTORY", credentials.path().toLocal8Bit());
    }
    QCommandLineParser parser;
    parser.addOptions(CtlSession::commonOptions());
    QVERIFY(parser.parse(QStringList { "vocardctl", "--app-dir", dir->path() } + options));
    CtlSession session;
    QCOMPARE(session.configure(parser), CtlExit::Success);
    int calls = 0;
    // Put in before the first accessCode(), so the system's own store is not the one asked.
    session.setSecretStore(std::make_unique<FakeStore>(
        SecretStore::Result { SecretStore::Status(status), stored, "no bus" }, &calls));
    QCOMPARE(session.accessCode(), code);
    // The repeat below holds for Missing and Unavailable as well: an answer without a code is also
    // remembered.
    QCOMPARE(calls, asked);
    QCOMPARE(session.accessCode(), code); // asked once
    QCOMPARE(calls, asked);
}

// No secret service on the bus: vocardctl says so, keeps nothing anywhere
// else, and goes on with the default code as before there were kept codes.
void TestSecretStore::noStoreReachable()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No socket is ever made at this path, so the connection fails and the bus of whoever runs the
    // test is left alone.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
        QStringLiteral("unix:path=") + dir->filePath(QStringLiteral("no-bus")));
    // A credential would be taken before the store and hide what is tested here.
    env.remove(QStringLiteral("CREDENTIALS_DIRECTORY"));
    const QStringList app { "--app-dir", dir->path() };
    const Run kept = ctl(QStringList { "devices", "code", "Floor 1" } + app, "1234\n", env);
    QCOMPARE(kept.code, 1);
    QVERIFY2(kept.err.contains(QStringLiteral("the system cannot keep the access code of Floor 1")),
        qPrintable(kept.err));
    // The message may name the device but must not repeat the code.
    QVERIFY(!kept.err.contains(QStringLiteral("1234")));
    const Run clock = ctl(QStringList { "clock", "--device", "Floor 1" } + app, {}, env);
    QCOMPARE(clock.code, 3); // no COM9: the code was the default one
    QVERIFY2(clock.err.contains(QStringLiteral("cannot be reached")), qPrintable(clock.err));
    // Nothing of it went into a file of ours.
    const QStringList files = QDir(dir->path()).entryList(QDir::Files);
    // init() wrote no 1234 into these files, so finding it would mean that the refused code had
    // been saved.
    for (const QString &f : files)
        QVERIFY2(!readBytes(dir->filePath(f)).contains("1234"), qPrintable(f));
}

// Changes entries in a real store, so it runs only when the variable is exactly 1.
void TestSecretStore::systemStore()
{
    if (qEnvironmentVariable("VOCARD_SECRET_SERVICE") != QLatin1String("1"))
        QSKIP("no secret service of its own here: tst_secretstore_service (secretservice.sh) "
              "runs this with one");
    const std::unique_ptr<SecretStore> store = SecretStore::system();
    const QString device = QStringLiteral("Floor 1");
    // Clears what an earlier run may have left. Finding nothing to remove is fine; only an
    // unreachable store fails.
    QCOMPARE(waitFor([&](SecretStore::Done d) { store->remove(device, d); }).status
            == SecretStore::Status::Unavailable,
        false);
    QCOMPARE(waitFor([&](SecretStore::Done d) { store->read(device, d); }).status,
        SecretStore::Status::Missing);

    // Kept by vocardctl from standard input, then found by the session.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList app { "--app-dir", dir->path() };
    const Run kept = ctl(QStringList { "devices", "code", "Floor 1" } + app, "2468\n", env);
    QVERIFY2(kept.code == 0, qPrintable(kept.err));
    // Written by the child and read here, so the code went through the service. The newline sent
    // after it is not part of the secret.
    const SecretStore::Result read = waitFor([&](SecretStore::Done d) { store->read(device, d); });
    QCOMPARE(read.status, SecretStore::Status::Done);
    QCOMPARE(read.secret, QStringLiteral("2468"));
    QCommandLineParser parser;
    parser.addOptions(CtlSession::commonOptions());
    QVERIFY(parser.parse({ "vocardctl", "--app-dir", dir->path(), "--device", "Floor 1" }));
    // No store is set on this session, so it has to reach the system's by itself; 7777 here would
    // mean that it had not.
    CtlSession session;
    QCOMPARE(session.configure(parser), CtlExit::Success);
    QCOMPARE(session.accessCode(), QStringLiteral("2468"));

    // Replaced, and taken out with the device.
    QCOMPARE(waitFor([&](SecretStore::Done d) { store->write(device, "13579", d); }).status,
        SecretStore::Status::Done);
    QCOMPARE(waitFor([&](SecretStore::Done d) { store->read(device, d); }).secret,
        QStringLiteral("13579"));
    // Removing the device from the list must also remove its code, which the next read confirms.
    QCOMPARE(ctl(QStringList { "devices", "remove", "Floor 1" } + app, {}, env).code, 0);
    QCOMPARE(waitFor([&](SecretStore::Done d) { store->read(device, d); }).status,
        SecretStore::Status::Missing);
}

// Supplies the QCoreApplication whose events waitFor() and the fake store's timers depend on.
QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
