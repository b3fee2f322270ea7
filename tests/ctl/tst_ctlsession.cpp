// vocardctl finds the window's files by the same rule as the window: in an
// installed layout, the user's folder first, the language files in the shared
// data folder.

#include "base/textfile.h"
#include "ctl/commands.h"
#include "ctl/session.h"
#include "support/fakeserialport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Checks the command-line layer in process, starting no program. One test parses a line and
// configures a session from files laid out as in an installation, one hands whole lines to
// vocardCtlMain in check-only mode, and one walks the command table for options that disagree. The
// tests that configure from files point XDG_CONFIG_HOME at a temporary folder first, because the
// variable belongs to the whole process.
class TestCtlSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void installedProgramReadsTheUsersFiles();
    void optionChecksOpenNothing_data();
    void optionChecksOpenNothing();
    void optionsOfOneNameAgree();
};

void TestCtlSession::installedProgramReadsTheUsersFiles()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The session is told only of bin. The shared folder has to be found from there, and the
    // user's folder through XDG_CONFIG_HOME.
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    const QString languages = root.filePath(QStringLiteral("usr/share/vocard/Languages"));
    const QString user = root.filePath(QStringLiteral("config/Vocard"));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(languages) && QDir().mkpath(user));
    // Neither bin nor the user's folder gets a language file, so the Italian greeting at the end
    // depends on the shared folder being searched.
    QVERIFY(QFile::copy(QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan"),
        languages + QStringLiteral("/Italiano.lan")));
    // Has to be set before configure() looks for the user's folder, which is config/Vocard under
    // this root.
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());

    // Beside the program: values that must lose to the user's.
    QVERIFY(TextFile::writeLinesAtomic(
        bin + QStringLiteral("/Vocard.ini"), { "English.lan", "COM2", "8", "0" }));
    // The language, port and user count all differ from the values beside the program, so a
    // setting read from the wrong file fails a check below.
    QVERIFY(TextFile::writeLinesAtomic(
        user + QStringLiteral("/Vocard.ini"), { "Italiano.lan", "COM7", "16", "300" }));
    // Sixteen hex bytes, then the access code. There is no Vocard.dev beside the program, so 4321
    // can come only from here.
    QVERIFY(TextFile::writeLinesAtomic(user + QStringLiteral("/Vocard.dev"),
        { "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", "4321" }));

    QCommandLineParser parser;
    parser.addOptions(CtlSession::commonOptions());
    // parse() reports a wrong line by returning false, where process() would end the test program.
    // The first word is taken as the program's name.
    QVERIFY(parser.parse({ QStringLiteral("vocardctl"), QStringLiteral("--app-dir"), bin }));
    CtlSession session;
    QCOMPARE(session.configure(parser), CtlExit::Success);

    QCOMPARE(session.paths().dataDir, user);
    QCOMPARE(session.portName(), QStringLiteral("COM7"));
    QCOMPARE(session.numUtenti(), quint8(16));
    QCOMPARE(session.modello14(), false);
    QCOMPARE(session.accessCode(), QStringLiteral("4321"));
    // Index 15 is the last of the sixteen bytes, so a row read short fails here.
    QCOMPARE(session.profile().preamble.at(15), char(0x0F));
    // The stored language was found in the shared data folder.
    QVERIFY(session.stringhe().MessBenvenuto().startsWith(QStringLiteral("Benvenuti")));
}

// Rows hold the words after the common options and the exit code expected. Exit codes travel as
// int, the type in which vocardCtlMain's result is compared.
void TestCtlSession::optionChecksOpenNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const int ok = int(CtlExit::Success);
    const int bad = int(CtlExit::BadArguments);
    QTest::newRow("download") << QStringList { "download", "x.txt", "--year", "2024",
        "--then-clear" } << ok;
    // 0 is a number, so this row and the next need a range check and not only a number check.
    QTest::newRow("download year 0") << QStringList { "download", "x.txt", "--year", "0" } << bad;
    QTest::newRow("download no time")
        << QStringList { "download", "x.txt", "--record-timeout", "0" } << bad;
    QTest::newRow("import") << QStringList { "archive", "import", "d.bin", "--year", "2020" } << ok;
    // The year may be left out of an import, but the file may not, as the next row shows.
    QTest::newRow("import without year") << QStringList { "archive", "import", "d.bin" } << ok;
    QTest::newRow("import nothing") << QStringList { "archive", "import" } << bad;
    QTest::newRow("export user 255")
        << QStringList { "archive", "export", "o.csv", "--user", "255" } << bad;
    // The form is right but the day does not exist: 2023 is not a leap year.
    QTest::newRow("export bad date")
        << QStringList { "archive", "export", "o.csv", "--from", "2023-02-29" } << bad;
    // Each date is valid alone; only their order is wrong.
    QTest::newRow("report reversed") << QStringList { "archive", "report", "o.pdf", "--from",
        "2024-02-01", "--to", "2024-01-01" }
                                     << bad;
    QTest::newRow("copy without to") << QStringList { "archive", "copy", "--from", "a" } << bad;
    QTest::newRow("unknown action") << QStringList { "archive", "sort", "x" } << bad;
    // An unknown word is never taken for another action (export once was).
    QTest::newRow("unknown action alone") << QStringList { "archive", "sort" } << bad;
    QTest::newRow("unknown action with a file") << QStringList { "archive", "o.csv" } << bad;
    QTest::newRow("copy") << QStringList { "archive", "copy", "--source", "a", "--target", "b" }
                          << ok;
    QTest::newRow("copy, the old names")
        << QStringList { "archive", "copy", "--from", "a", "--to", "b" } << ok;
    // Both names carry the same value, so it is giving the two together that is refused, not a
    // disagreement between them.
    QTest::newRow("copy, both names") << QStringList { "archive", "copy", "--source", "a", "--from",
        "a", "--target", "b" } << bad;
    QTest::newRow("copy without target")
        << QStringList { "archive", "copy", "--source", "a" } << bad;
    // Each action takes its own options only.
    QTest::newRow("import with a period") << QStringList { "archive", "import", "d.bin", "--year",
        "2020", "--from", "2020-01-01" } << bad;
    QTest::newRow("copy with a year")
        << QStringList { "archive", "copy", "--source", "a", "--target", "b", "--year", "2020" }
        << bad;
    QTest::newRow("batches with --calls") << QStringList { "archive", "batches", "--calls" } << bad;
    QTest::newRow("audit by user")
        << QStringList { "archive", "audit", "a.csv", "--user", "3" } << bad;
}

// Options of one name in several commands and actions are one option to the
// parser: each must take a value, or none, everywhere.
void TestCtlSession::optionsOfOneNameAgree()
{
    // From an option's first name to "flag" or "value", shared by every call of agree, so a clash
    // shows up across commands.
    QHash<QString, QString> valueOf;
    const auto agree = [&](const QString &where, const QList<QCommandLineOption> &options) {
        for (const QCommandLineOption &o : options) {
            const QString name = o.names().first();
            const QString kind
                = o.valueName().isEmpty() ? QStringLiteral("flag") : QStringLiteral("value");
            const auto seen = valueOf.constFind(name);
            // A failure leaves the lambda, not the test, so later groups are still compared. If
            // --year took a value in one command and none in archive import, the message would
            // read "archive import: --year".
            QVERIFY2(seen == valueOf.constEnd() || *seen == kind,
                qPrintable(QStringLiteral("%1: --%2").arg(where, name)));
            valueOf.insert(name, kind);
        }
    };
    // Goes first, so that a command clashing with a common option is the one named.
    agree(QStringLiteral("common"), CtlSession::commonOptions());
    for (const CtlCommand &c : ctlCommands()) {
        agree(c.name, c.options);
        for (const CtlAction &a : c.actions)
            agree(c.name + QLatin1Char(' ') + a.name, a.options);
    }
}

// Every command's own options are checked before anything is opened, so a
// wrong option never reaches the device or the archive.
void TestCtlSession::optionChecksOpenNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    CtlEnvironment environment;
    // Lets the good rows return Success without doing their work; the download row would otherwise
    // need a port.
    environment.checkOnly = true;
    int portsMade = 0;
    // Counts the requests, and hands out a fake so that even an unexpected one reaches no real
    // device.
    environment.makePort = [&portsMade]() -> std::unique_ptr<SerialPort> {
        ++portsMade;
        return std::make_unique<FakeSerialPort>();
    };
    const QStringList line = QStringList {
        "vocardctl", "--app-dir", dir.path(), "--archive", dir.filePath(QStringLiteral("a.sqlite"))
    } + arguments;
    QCOMPARE(vocardCtlMain(line, environment), exitCode);
    QCOMPARE(portsMade, 0);
    // The path was given with --archive in a new folder, so a file here would mean that the
    // archive had been opened and created.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.sqlite"))));
}

// A QCoreApplication is enough, so no display is needed.
QTEST_GUILESS_MAIN(TestCtlSession)
#include "tst_ctlsession.moc"
