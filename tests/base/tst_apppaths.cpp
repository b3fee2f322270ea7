#include "base/apppaths.h"
#include "support/files.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestAppPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void filesBesideTheApplication();
    void whereTheProgramKeepsItsFiles_data();
    void whereTheProgramKeepsItsFiles();
    void filesAreReadFromTheUsersFolderFirst();
    void userFolderIsSharedByEveryProgram();
};

void TestAppPaths::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestAppPaths::filesBesideTheApplication()
{
    const AppPaths paths { QStringLiteral("/opt/vocard") };
    QCOMPARE(paths.settingsFile(), QStringLiteral("/opt/vocard/Vocard.ini"));
    QCOMPARE(paths.languagesDir(), QStringLiteral("/opt/vocard/Languages"));
    QCOMPARE(paths.documentsDir(), QStringLiteral("/opt/vocard"));
    // A folder that ends in a separator (a drive root) gets no second one.
    QCOMPARE(AppPaths { QStringLiteral("/") }.settingsFile(), QStringLiteral("/Vocard.ini"));
    QCOMPARE(AppPaths { QStringLiteral("/opt/vocard/") }.file(QStringLiteral("x.lan")),
        QStringLiteral("/opt/vocard/x.lan"));
}

void TestAppPaths::whereTheProgramKeepsItsFiles_data()
{
    QTest::addColumn<QStringList>("folders"); // made under the temporary root
    QTest::addColumn<QString>("appDir");
    QTest::addColumn<bool>("inUserFolder");
    QTest::addColumn<QString>("languages");

    QTest::newRow("own folder with its languages (build, copy on a stick)")
        << QStringList { "app/Languages" } << "app" << false << "app/Languages";
    QTest::newRow("own folder without languages")
        << QStringList { "app" } << "app" << false << "app/Languages";
    // Installed in <prefix>/bin: never write beside the other programs.
    QTest::newRow("installed in a prefix")
        << QStringList { "usr/bin", "usr/share/vocard/Languages" } << "usr/bin" << true
        << "usr/share/vocard/Languages";
    // Languages beside the program win over a shared folder.
    QTest::newRow("languages beside and shared")
        << QStringList { "usr/bin/Languages", "usr/share/vocard/Languages" } << "usr/bin" << false
        << "usr/bin/Languages";
    // A folder that cannot be written (here: one that does not exist).
    QTest::newRow("folder that cannot be written")
        << QStringList {} << "gone" << true << "gone/Languages";
}

void TestAppPaths::whereTheProgramKeepsItsFiles()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, appDir);
    QFETCH(bool, inUserFolder);
    QFETCH(QString, languages);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString &f : folders)
        QVERIFY(QDir().mkpath(root.filePath(f)));
    const QString user = root.filePath(QStringLiteral("home/.config/Vocard"));

    const AppPaths paths = AppPaths::forApplicationDir(root.filePath(appDir), user);
    QCOMPARE(paths.appDir, root.filePath(appDir));
    QCOMPARE(paths.settingsFile(),
        (inUserFolder ? user : root.filePath(appDir)) + QStringLiteral("/Vocard.ini"));
    QCOMPARE(paths.languagesDir(), root.filePath(languages));
    if (inUserFolder) {
        QVERIFY(paths.documentsDir() != paths.appDir);
        // The user's folder is made when the first file is written.
        QVERIFY(paths.makeDataDir());
        QVERIFY(QFileInfo(user).isDir());
    } else {
        QCOMPARE(paths.documentsDir(), paths.appDir);
    }
    // Probing leaves nothing behind.
    if (QFileInfo(paths.appDir).isDir())
        QCOMPARE(QDir(paths.appDir).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestAppPaths::filesAreReadFromTheUsersFolderFirst()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const AppPaths paths { root.filePath(QStringLiteral("app")),
        root.filePath(QStringLiteral("user")) };
    QVERIFY(QDir().mkpath(paths.appDir) && QDir().mkpath(paths.dataDir));
    const QString name = QStringLiteral("Vocard.dev");

    // Only the program's copy: read from there, written to the user's folder.
    QVERIFY(writeBytes(paths.file(name), "app"));
    QCOMPARE(paths.readFile(name), paths.appDir + QStringLiteral("/Vocard.dev"));
    QCOMPARE(paths.dataFile(name), paths.dataDir + QStringLiteral("/Vocard.dev"));
    // Once the user's copy exists it is the one read.
    QVERIFY(writeBytes(paths.dataFile(name), "user"));
    QCOMPARE(readBytes(paths.readFile(name)), QByteArray("user"));
}

void TestAppPaths::userFolderIsSharedByEveryProgram()
{
    // The window and vocardctl run under different names and share one folder.
    const QString before = AppPaths::userConfigDir();
    QCoreApplication::setApplicationName(QStringLiteral("vocardctl"));
    QCOMPARE(AppPaths::userConfigDir(), before);
    QVERIFY(before.endsWith(QStringLiteral("/Vocard")));
}

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
