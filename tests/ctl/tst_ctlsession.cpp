// vocardctl finds the window's files by the same rule as the window: in an
// installed layout, the user's folder first, the language files in the shared
// data folder.

#include "base/textfile.h"
#include "ctl/session.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestCtlSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void installedProgramReadsTheUsersFiles();
};

void TestCtlSession::installedProgramReadsTheUsersFiles()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    const QString languages = root.filePath(QStringLiteral("usr/share/vocard/Languages"));
    const QString user = root.filePath(QStringLiteral("config/Vocard"));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(languages) && QDir().mkpath(user));
    QVERIFY(QFile::copy(QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan"),
        languages + QStringLiteral("/Italiano.lan")));
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());

    // Beside the program: values that must lose to the user's.
    QVERIFY(TextFile::writeLinesAtomic(
        bin + QStringLiteral("/Vocard.ini"), { "English.lan", "COM2", "8", "0" }));
    QVERIFY(TextFile::writeLinesAtomic(
        user + QStringLiteral("/Vocard.ini"), { "Italiano.lan", "COM7", "16", "300" }));
    QVERIFY(TextFile::writeLinesAtomic(user + QStringLiteral("/Vocard.dev"),
        { "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", "4321" }));

    QCommandLineParser parser;
    parser.addOptions(CtlSession::commonOptions());
    QVERIFY(parser.parse({ QStringLiteral("vocardctl"), QStringLiteral("--app-dir"), bin }));
    CtlSession session;
    QCOMPARE(session.configure(parser), CtlExit::Success);

    QCOMPARE(session.paths().dataDir, user);
    QCOMPARE(session.portName(), QStringLiteral("COM7"));
    QCOMPARE(session.numUtenti(), quint8(16));
    QCOMPARE(session.modello14(), false);
    QCOMPARE(session.accessCode(), QStringLiteral("4321"));
    QCOMPARE(session.profile().preamble.at(15), char(0x0F));
    // The stored language was found in the shared data folder.
    QVERIFY(session.stringhe().MessBenvenuto().startsWith(QStringLiteral("Benvenuti")));
}

QTEST_GUILESS_MAIN(TestCtlSession)
#include "tst_ctlsession.moc"
