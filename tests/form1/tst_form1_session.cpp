// Where the window keeps its settings, that they are written however the
// program ends, and what the Info tab tells about the program.

#include "app/widgets/appkeys.h"
#include "app/widgets/form1.h"
#include "base/textfile.h"
#include "settings/settings.h"
#include "support/fakeserialport.h"
#include "support/files.h"
#include "support/scripteddialogs.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Each test works in a temporary tree with a program folder and a user's folder side by side.
// Passing both to open() separates the place of the shipped files from the place of the settings;
// passing only appDir() leaves the user's folder out.
class TestForm1Session : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedDialogs m_dialogs;

    QString appDir() const { return m_dir->filePath(QStringLiteral("app")); }
    // Only a path: init() does not create this folder. A test that needs it makes it through
    // writeIni(), otherwise the window has to make it when it saves.
    QString userDir() const { return m_dir->filePath(QStringLiteral("user/Vocard")); }

    std::unique_ptr<Form1> open(const AppPaths &paths)
    {
        Form1::Environment env;
        env.paths = paths;
        env.dialogs = &m_dialogs;
        env.makePort = [](QObject *parent) { return new FakeSerialPort(parent); };
        // A fixed day, so that no result depends on when the tests run.
        env.today = [] { return QDate(2009, 6, 15); };
        env.devFolder = m_dir->filePath(QStringLiteral("dev"));
        return std::make_unique<Form1>(env);
    }

    // Makes the parent folder first, since the user's folder does not exist yet. A failed QVERIFY
    // here marks the test as failed but returns only from this helper, not from the test that
    // called it.
    static void writeIni(const QString &path, const QStringList &lines)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(TextFile::writeLinesAtomic(path, lines));
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // The new folder replaces the one of the previous test, whose files are deleted with it,
        // so no settings pass from one test to the next.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(appDir() + QStringLiteral("/Languages")));
        for (const QString &name :
            { QStringLiteral("English.lan"), QStringLiteral("Italiano.lan") })
            QVERIFY(QFile::copy(QStringLiteral(VOCARD_LANGUAGES_DIR "/") + name,
                appDir() + QStringLiteral("/Languages/") + name));
        m_dialogs = ScriptedDialogs();
        FakeSerialPort::resetWorld();
        FakeSerialPort::setExistingPorts({ 3, 5 });
    }

    void settingsLiveInTheUsersFolder_data()
    {
        QTest::addColumn<bool>("userCopy");
        QTest::newRow("user's copy read first") << true;
        QTest::newRow("copy beside the program read when the user has none") << false;
    }

    void settingsLiveInTheUsersFolder()
    {
        QFETCH(bool, userCopy);
        // All four lines differ from those of the user's copy below, so the values in the window
        // tell which file was read: COM3 and 16 from here, COM5 and 32 from the user's.
        const QStringList besideProgram { "Italiano.lan", "COM3", "16", "0" };
        writeIni(appDir() + QStringLiteral("/Vocard.ini"), besideProgram);
        if (userCopy)
            writeIni(
                userDir() + QStringLiteral("/Vocard.ini"), { "English.lan", "COM5", "32", "300" });

        auto w = open(AppPaths { appDir(), userDir() });
        QCOMPARE(w->tables().NumUtenti(), quint8(userCopy ? 32 : 16));
        QCOMPARE(w->controls().ScegliPorta->currentText(), userCopy ? "COM5" : "COM3");
        // Closing the window writes the settings; the files are read back right after it.
        w->close();

        // In the second row the user's folder did not exist. The values read beside the program,
        // such as COM3 and 16, must now be in a new file there, with CR LF line ends.
        QCOMPARE(readBytes(userDir() + QStringLiteral("/Vocard.ini")),
            userCopy ? QByteArray("English.lan\r\nCOM5\r\n32\r\n300\r\n")
                     : QByteArray("Italiano.lan\r\nCOM3\r\n16\r\n0\r\n"));
        // The copy beside the program is never written.
        QCOMPARE(readBytes(appDir() + QStringLiteral("/Vocard.ini")),
            QByteArray("Italiano.lan\r\nCOM3\r\n16\r\n0\r\n"));
        // A save that fails shows one message, as saveFailureNamesTheFileInTheWindowsLanguage()
        // expects, so none here means that the save went through.
        QCOMPARE(m_dialogs.count(QStringLiteral("message")), 0);
    }

    void fileDialogsOpenInTheUsersDocuments()
    {
        auto w = open(AppPaths { appDir(), userDir() });
        w->controls().SalvaCome->click();
        QCOMPARE(m_dialogs.count(QStringLiteral("save")), 1);
        // The recorded text has parts separated by '|', and the first is the folder: "/a/b|c"
        // gives "/a/b". The documents folder differs between machines, so the test only checks
        // that it is not under the program's folder.
        const QString folder = m_dialogs.shown.last().extra.section(QLatin1Char('|'), 0, 0);
        QVERIFY2(!folder.startsWith(appDir()), qPrintable(folder));
    }

    void infoTabFollowsTheLanguage()
    {
        // An older language file, the 71 keys only, next to the shipped ones.
        const std::optional<QStringList> italian
            = TextFile::readLines(appDir() + QStringLiteral("/Languages/Italiano.lan"));
        // Must hold before the optional is dereferenced below. The shortened file is written
        // before open(), so that it is in the list when choose() looks for it.
        QVERIFY(italian);
        QVERIFY(TextFile::writeLinesAtomic(appDir() + QStringLiteral("/Languages/Vecchio.lan"),
            italian->mid(0, Stringhe::KeyCount)));
        auto w = open(AppPaths { appDir() });
        const QPlainTextEdit *info = w->controls().Text1;

        // English from the start (no settings file): its own text, version filled in.
        QVERIFY(info->toPlainText().startsWith(QStringLiteral("Designed and made")));
        QVERIFY(info->toPlainText().contains(QStringLiteral("Vocard version " VOCARD_VERSION)));
        QVERIFY(info->toPlainText().contains(QStringLiteral("Windows 10")));

        // Selects the file in the list, as a user does, instead of calling the language object.
        // The count is checked first because first() on an empty list is not allowed.
        const auto choose = [&w](const char *file) {
            const auto items
                = w->controls().EleFileLingua->findItems(QLatin1String(file), Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            w->controls().EleFileLingua->setCurrentItem(items.first());
        };
        // The older file keeps working: its captions load, the built-in text shows.
        choose("Vecchio.lan");
        // The caption comes from the second line of the file, index 1, which the shortened copy
        // still has.
        QCOMPARE(w->stringhe().NomeTab2(), italian->at(1));
        QCOMPARE(info->toPlainText(), builtInInfoText());
        QVERIFY(!info->toPlainText().contains(QStringLiteral("98SE")));
        choose("Italiano.lan");
        QVERIFY(info->toPlainText().contains(QStringLiteral("Vocard versione " VOCARD_VERSION)));
    }

    void unreadableLanguageFileLeavesTheWholeLanguage()
    {
        auto w = open(AppPaths { appDir() });
        QVERIFY(w->language().choose(QStringLiteral("Italiano.lan")));
        const QString tab = w->stringhe().NomeTab2();
        const QString archive = w->controls().PulsArchivio->text();
        // Guards the checks below: if the Italian caption were equal to the built-in one, a fall
        // back to the built-in text would go unnoticed.
        QVERIFY(archive != ExtraTexts::builtInText(AppKey::PulsArchivio));
        // Gone since the list was filled: the 71 texts and the later ones stay
        // Italian together.
        QVERIFY(w->language().choose(QStringLiteral("Sparito.lan")));
        QCOMPARE(w->stringhe().NomeTab2(), tab);
        QCOMPARE(w->controls().PulsArchivio->text(), archive);
        // The caption on the button and the text in the table are checked separately, as one could
        // change without the other.
        QCOMPARE(w->stringhe().extra().text(AppKey::PulsArchivio), archive);
    }

    void saveFailureNamesTheFileInTheWindowsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        // The %1 is filled in by the test with the path of the settings file.
        QTest::newRow("English") << "English.lan"
                                 << "The settings could not be saved to '%1'.";
        QTest::newRow("Italian") << "Italiano.lan"
                                 << "Impossibile salvare le impostazioni in '%1'.";
    }

    void saveFailureNamesTheFileInTheWindowsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        // The language has to come from this copy, since the user's folder cannot hold one in this
        // test.
        writeIni(appDir() + QStringLiteral("/Vocard.ini"), { language, "COM3", "16", "0" });
        // The user's folder cannot be made: a file stands where it should be.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("user"))));
        // Puts a plain file at user/Vocard, so Vocard.ini cannot be created below it.
        QVERIFY(writeBytes(userDir(), "not a folder"));
        auto w = open(AppPaths { appDir(), userDir() });
        w->close();
        QCOMPARE(m_dialogs.count(QStringLiteral("message")), 1);
        // The message shows the path with the separators of the platform, so the expected text
        // needs the same conversion.
        const QString shown = QDir::toNativeSeparators(userDir() + QStringLiteral("/Vocard.ini"));
        QCOMPARE(m_dialogs.shown.last().text, expected.arg(shown));
    }

    // Last: it runs the application's event loop to its end, as a log-off or
    // shut-down ends the program with the window still open.
    void settingsWrittenOnceWhenTheProgramEndsWithTheWindowOpen()
    {
        auto w = open(AppPaths { appDir(), userDir() });
        w->show();
        const QString ini = userDir() + QStringLiteral("/Vocard.ini");
        // readBytes() gives this marker for a file that does not exist, which keeps it apart from
        // an empty one. Opening and showing the window must not have written anything.
        QCOMPARE(readBytes(ini), QByteArray("<missing>"));

        // exit(), unlike quit(), closes no window: as at a log-off.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        // The timer fires once this loop is running; a direct call to exit() before exec() would
        // have no effect and the loop would not end.
        QCoreApplication::exec();
        // Neither folder had a Vocard.ini, so these are the values the window starts with.
        QCOMPARE(readBytes(ini), QByteArray("English.lan\r\nCOM3\r\n8\r\n256\r\n"));

        // The shut-down ran: closing the window later writes nothing more.
        QVERIFY(QFile::remove(ini));
        // The file was removed just before, so a second save would show up as a new file.
        w->close();
        QCOMPARE(readBytes(ini), QByteArray("<missing>"));
    }
};

QTEST_MAIN(TestForm1Session)
#include "tst_form1_session.moc"
