// Start-up and shut-down of the main window, with and without a settings file,
// and the language change from the language list.

#include "app/widgets/form1.h"
#include "base/textfile.h"
#include "device/widgets/portselector.h"
#include "lang/languagefile.h"
#include "rights/widgets/rightseditor.h"
#include "support/fakeserialport.h"
#include "support/files.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

// Builds the main window on a temporary program folder with simulated ports and scripted dialogs,
// then checks what start-up, user actions and shut-down leave behind. A test prepares language
// files and settings first, because open() reads them while constructing the window. It then works
// the controls and compares widgets, tables, parameters and log, and often closes the window to
// check the bytes of the settings file. Log checks go through this helper, which drops the time so
// that they do not depend on the clock.
QStringList logLines(Form1 &w)
{
    // Each line is "time> text"; keep the text.
    QStringList out;
    // The cut is at the first "> ": in "10:00> Ready" it is found at 5, so the text starts at 7. A
    // later "> " inside the text is kept.
    for (const QString &line : w.log().text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        out << line.mid(line.indexOf(QStringLiteral("> ")) + 2);
    return out;
}

} // namespace

// Tests share only the members that init() renews, so they can run singly or in another order.
class TestForm1Startup : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedDialogs m_dialogs;

    // One folder serves as program folder and settings folder here, so Vocard.ini is read and
    // written in the same place.
    QString appDir() const { return m_dir->path(); }

    // Called by the tests and not by init(), because one test needs the Languages folder to be
    // absent. QFile::copy does not overwrite, so a second call in the same test would fail.
    void copyLanguages()
    {
        QDir().mkpath(appDir() + QStringLiteral("/Languages"));
        for (const QString &name :
            { QStringLiteral("English.lan"), QStringLiteral("Italiano.lan") })
            QVERIFY(QFile::copy(QStringLiteral(VOCARD_LANGUAGES_DIR "/") + name,
                appDir() + QStringLiteral("/Languages/") + name));
    }

    // Has to run before open() to have an effect. The lines are, in order, language file, port,
    // number of users and configuration number.
    void writeSettings(const QStringList &lines)
    {
        QVERIFY(TextFile::writeLinesAtomic(appDir() + QStringLiteral("/Vocard.ini"), lines));
    }

    std::unique_ptr<Form1> open()
    {
        Form1::Environment env;
        env.paths = AppPaths { appDir() };
        env.dialogs = &m_dialogs;
        env.makePort = [](QObject *parent) { return new FakeSerialPort(parent); };
        // A fixed day makes the default year 2009 whatever the machine's clock says.
        env.today = [] { return QDate(2009, 6, 15); };
        env.devFolder = appDir() + QStringLiteral("/dev");
        return std::make_unique<Form1>(env);
    }

private Q_SLOTS:
    // The simulated ports keep state outside the window, so they are reset here; otherwise a port
    // opened or listed by one test could change the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_dialogs = ScriptedDialogs();
        FakeSerialPort::resetWorld();
        FakeSerialPort::setExistingPorts({ 3, 5 });
    }

    void noSettingsFile()
    {
        copyLanguages();
        auto w = open();
        const Form1Controls &ui = w->controls();

        QCOMPARE(w->language().FileLingua(), QStringLiteral("English.lan"));
        QCOMPARE(ui.SSTab1->tabText(0), w->stringhe().NomeTab1());
        QCOMPARE(ui.Acquisisci->text(), w->stringhe().AcquisChiam());
        QCOMPARE(w->tables().NumUtenti(), quint8(8));
        // Without a settings file the older model is assumed, which is why the configuration frame
        // is disabled further down.
        QCOMPARE(w->params().Modello14, false);
        QCOMPARE(w->params().ByteConfig, quint8(0));
        QCOMPARE(w->params().AnnoDati, qint16(2009));
        QCOMPARE(ui.ComboAnno->currentText(), QStringLiteral("2009"));
        QVERIFY(!ui.FrameBitPrimoByteConfig->isEnabled());
        // The first listed port is selected and given to both port objects.
        QCOMPARE(ui.ScegliPorta->count(), 2);
        QCOMPARE(ui.ScegliPorta->currentText(), QStringLiteral("COM3"));
        QCOMPARE(w->MSComm1().commPort(), 3);
        QCOMPARE(w->MSComm2().commPort(), 3);
        QVERIFY(!w->MSComm1().isOpen());
        QVERIFY(!w->MSComm2().isOpen());
        QCOMPARE(w->MSComm1().settings(), QStringLiteral("115200,N,8,1"));
        QCOMPARE(w->MSComm2().settings(), QStringLiteral("115200,N,8,1"));

        // Newest first: title, welcome, then the two not-found lines.
        const QStringList log = logLines(*w);
        // The count comes first: it shows that nothing else was logged and keeps the at() calls
        // below in range.
        QCOMPARE(log.size(), 4);
        QCOMPARE(log.at(0), w->windowTitle());
        // Only the start is compared; the 8 is the number of users, and the text after it follows
        // the language.
        QVERIFY(w->windowTitle().startsWith(
            QStringLiteral("Orvessa - Software controllo Vocard v2.0  (8 ")));
        QCOMPARE(log.at(1), w->stringhe().MessBenvenuto());
        QCOMPARE(
            log.at(2), QStringLiteral("File 'Vocard.ini' not found: restoring default values."));
        // As the log is newest first, the Italian line was written before the English one.
        QCOMPARE(log.at(3),
            QStringLiteral(
                "Impossibile trovare il file 'Vocard.ini': ripristino valori predefiniti."));

        // Entry 0 selected, grid headings, access code, progress bar.
        QCOMPARE(ui.ListUte->count(), 9);
        QCOMPARE(ui.ListUte->currentIndex(), 0);
        QCOMPARE(ui.Grid1->model()->headerData(0, Qt::Horizontal).toString(),
            w->stringhe().NomePrefisso());
        QCOMPARE(ui.TextPass->text(), w->deviceProfile().defaultCode);
        QCOMPARE(ui.LungPa->text(), QStringLiteral("[4]"));
        QVERIFY(!ui.SalvNum->isEnabled());
        // A missing settings file is reported in the log only, without a dialog.
        QCOMPARE(m_dialogs.shown.size(), 0);
    }

    void storedSettingsAreRestored()
    {
        copyLanguages();
        // 300 packs two values: 256 marks the older model and the remaining 44 is the
        // configuration byte.
        writeSettings({ QStringLiteral("Italiano.lan"), QStringLiteral("COM5"),
            QStringLiteral("16"), QStringLiteral("300") });
        auto w = open();
        const Form1Controls &ui = w->controls();

        QCOMPARE(w->language().FileLingua(), QStringLiteral("Italiano.lan"));
        QCOMPARE(ui.SSTab1->tabText(2), w->stringhe().NomeTab3());
        // A default-constructed Stringhe holds the built-in English texts. Without this check, the
        // line above would also pass if the Italian file had not been loaded.
        QVERIFY(ui.SSTab1->tabText(1) != Stringhe().NomeTab2()); // not the built-in English
        QCOMPARE(w->tables().NumUtenti(), quint8(16));
        QCOMPARE(ui.ListUte->count(), 17);
        QCOMPARE(w->params().Modello14, false);
        // 300 - 256 = 44, which is 4 + 8 + 32: bits 2, 3 and 5, the boxes checked below, and 2C in
        // hexadecimal, as in the frame title.
        QCOMPARE(w->params().ByteConfig, quint8(44));
        QCOMPARE(ui.ScegliPorta->currentText(), QStringLiteral("COM5"));
        QCOMPARE(w->MSComm2().commPort(), 5);
        // The bit boxes show 44 and are greyed out for the older model.
        QVERIFY(ui.ByteConfig1[2]->isChecked() && ui.ByteConfig1[3]->isChecked()
            && ui.ByteConfig1[5]->isChecked());
        QVERIFY(!ui.ByteConfig1[0]->isChecked());
        QVERIFY(!ui.ByteConfig1[0]->isEnabled());
        QCOMPARE(ui.ChecVocardMagUg14->checkState(), Qt::Unchecked);
        QVERIFY(ui.FrameBitPrimoByteConfig->title().contains(QStringLiteral("2Ch")));
        // Only the title and welcome lines survive the start-up.
        const QStringList log = logLines(*w);
        // The default-value lines of a start without settings must be absent, since the file was
        // found.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(1), w->stringhe().MessBenvenuto());

        // Shut-down writes back what was read.
        w->close();
        // The byte 44 gets its 256 back for the older model, so the file ends up with 300 again.
        QCOMPARE(readBytes(appDir() + QStringLiteral("/Vocard.ini")),
            QByteArray("Italiano.lan\r\nCOM5\r\n16\r\n300\r\n"));
    }

    // Each row gives the lines found at start and the exact bytes expected after closing. Where
    // they differ, start-up has replaced a value it could not use.
    void shutDownWritesTheSettings_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QByteArray>("written");
        // 24 passes the reader but the users list offers 8, 16, 32 only.
        QTest::newRow("24 users") << QStringList { "English.lan", "COM3", "24", "0" }
                                  << QByteArray("English.lan\r\nCOM3\r\n8\r\n0\r\n");
        // A port that is not listed: the first listed one is selected and written.
        QTest::newRow("COM20") << QStringList { "English.lan", "COM20", "32", "44" }
                               << QByteArray("English.lan\r\nCOM3\r\n32\r\n44\r\n");
        // 255 is the largest number below 256, so it still means model 1.4 with all eight bits
        // set, and it comes back unchanged.
        QTest::newRow("model 1.4, byte 255") << QStringList { "English.lan", "COM5", "8", "255" }
                                             << QByteArray("English.lan\r\nCOM5\r\n8\r\n255\r\n");
        // Three lines: the fourth value is read from the third line's text.
        QTest::newRow("three lines") << QStringList { "English.lan", "COM5", "16" }
                                     << QByteArray("English.lan\r\nCOM5\r\n16\r\n16\r\n");
    }

    // Nothing is touched between open() and close(), so any difference between the two columns
    // comes from reading and writing alone.
    void shutDownWritesTheSettings()
    {
        QFETCH(QStringList, stored);
        QFETCH(QByteArray, written);
        copyLanguages();
        writeSettings(stored);
        auto w = open();
        w->close();
        QCOMPARE(readBytes(appDir() + QStringLiteral("/Vocard.ini")), written);
    }

    // An empty file is not treated like a missing one. Here the model is 1.4, while without a file
    // it is the older one.
    void emptySettingsFileKeepsReadableCaptions()
    {
        copyLanguages();
        writeSettings({});
        auto w = open();
        // No language file is named: the built-in English texts stay.
        QCOMPARE(w->language().FileLingua(), QString());
        QCOMPARE(w->controls().SSTab1->tabText(0), Stringhe().NomeTab1());
        QVERIFY(!w->controls().SSTab1->tabText(0).isEmpty());
        QCOMPARE(w->tables().NumUtenti(), quint8(8));
        QCOMPARE(w->params().Modello14, true);
        QVERIFY(w->controls().FrameBitPrimoByteConfig->isEnabled());
    }

    // copyLanguages() is left out on purpose. The window must still open with readable captions,
    // an empty language list and a log line naming the folder.
    void missingLanguagesFolder()
    {
        auto w = open();
        QCOMPARE(w->controls().EleFileLingua->count(), 0);
        QCOMPARE(w->controls().SSTab1->tabText(0), Stringhe().NomeTab1());
        QVERIFY(logLines(*w).contains(
            languagesFolderMissingLine(appDir() + QStringLiteral("/Languages"))));
    }

    void noPortListedKeepsThePreviousPort()
    {
        copyLanguages();
        // Replaces the ports set by init(). It has to come before open(), which fills the port
        // list.
        FakeSerialPort::setExistingPorts({});
        writeSettings({ QStringLiteral("English.lan"), QStringLiteral("COM7"), QStringLiteral("8"),
            QStringLiteral("0") });
        auto w = open();
        QCOMPARE(w->controls().ScegliPorta->count(), 0);
        w->close();
        // With no entry to select, COM7 from the settings file is written back, so a device that
        // is unplugged for one run does not lose its port.
        QCOMPARE(readBytes(appDir() + QStringLiteral("/Vocard.ini")),
            QByteArray("English.lan\r\nCOM7\r\n8\r\n0\r\n"));
    }

    void settingsThatCannotBeWrittenAreReported()
    {
        copyLanguages();
        // Opened before the obstacle is made, so start-up sees a plain missing file and only the
        // save at closing fails.
        auto w = open();
        // A folder in the place of the settings file cannot be replaced by a file.
        QVERIFY(QDir().mkpath(appDir() + QStringLiteral("/Vocard.ini/x")));
        // Opened so that the last check means something: a port that was closed from the start
        // would pass it anyway.
        w->MSComm2().open();
        w->close();
        // One message in all: the failed save is reported once.
        QCOMPARE(m_dialogs.count(QStringLiteral("message")), 1);
        QVERIFY(m_dialogs.shown.last().text.contains(QStringLiteral("Vocard.ini")));
        // The ports are closed all the same.
        QVERIFY(!w->MSComm2().isOpen());
    }

    void languageChange()
    {
        copyLanguages();
        auto w = open();
        const Form1Controls &ui = w->controls();
        // A tab other than the first, so that a language change that reset the tabs would be
        // noticed.
        ui.SSTab1->setCurrentIndex(2);
        // These are copies taken before the change; the checks below need the old texts to show
        // that something did change.
        const QString englishUser = w->tables().NomiUtenti(1);
        const QString englishWelcome = w->stringhe().MessBenvenuto();

        QList<QListWidgetItem *> items
            = ui.EleFileLingua->findItems(QStringLiteral("Italiano.lan"), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        // Changing the current item loads the file at once, so the results can be checked on the
        // next line.
        ui.EleFileLingua->setCurrentItem(items.first());

        QCOMPARE(w->language().FileLingua(), QStringLiteral("Italiano.lan"));
        QVERIFY(w->stringhe().MessBenvenuto() != englishWelcome);
        QCOMPARE(ui.SSTab1->currentIndex(), 2);
        QCOMPARE(ui.SSTab1->tabText(0), w->stringhe().NomeTab1());
        // Default names follow the language; the grid headings do not.
        QVERIFY(w->tables().NomiUtenti(1) != englishUser);
        QCOMPARE(w->tables().NomiUtenti(1), w->stringhe().NomeUtente() + QStringLiteral(" 1"));
        QCOMPARE(
            ui.Grid1->model()->headerData(0, Qt::Horizontal).toString(), Stringhe().NomePrefisso());
        // The log is newest first, so the entry for the change is at the front. Its text is
        // already in the new language.
        QCOMPARE(
            logLines(*w).first(), w->stringhe().SelezLingua() + QStringLiteral("'Italiano.lan'"));

        // Choosing the same file again changes nothing and logs nothing.
        const QString log = w->log().text();
        // Setting an item that is already current gives no change signal. Clearing it first makes
        // the second choice a real event that the window has to ignore by itself.
        ui.EleFileLingua->setCurrentItem(nullptr);
        ui.EleFileLingua->setCurrentItem(items.first());
        QCOMPARE(w->log().text(), log);

        // The choice is kept for the next run.
        w->close();
        QVERIFY(readBytes(appDir() + QStringLiteral("/Vocard.ini")).startsWith("Italiano.lan\r\n"));
    }

    void namesFromARightsFileSurviveALanguageChange()
    {
        copyLanguages();
        auto w = open();
        const Form1Controls &ui = w->controls();
        const QString file = appDir() + QStringLiteral("/names.tel");
        // With 8 users, the three lines name entry 0, entry 1 and entry 8. Entries 2 to 7 keep
        // their default names.
        QVERIFY(TextFile::writeLinesAtomic(
            file, { QStringLiteral("Tutti"), QStringLiteral("Rossi"), QStringLiteral("Liberi") }));
        // The scripted answer must be queued before the click, because the dialog is asked during
        // it.
        m_dialogs.fileAnswers << file;
        ui.CarNum->click();
        QVERIFY(w->tables().NomiDaFile());
        QCOMPARE(w->tables().NomiUtenti(1), QStringLiteral("Rossi"));
        // Entry 2 still has its English default here. It is kept to show that the Italian default
        // does not replace it.
        const QString englishUser2 = w->tables().NomiUtenti(2);

        const auto items
            = ui.EleFileLingua->findItems(QStringLiteral("Italiano.lan"), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        ui.EleFileLingua->setCurrentItem(items.first());
        QCOMPARE(w->language().FileLingua(), QStringLiteral("Italiano.lan"));
        QCOMPARE(w->tables().NomiUtenti(0), QStringLiteral("Tutti"));
        QCOMPARE(w->tables().NomiUtenti(1), QStringLiteral("Rossi"));
        // No name is rebuilt, not even those the file left at their default.
        QCOMPARE(w->tables().NomiUtenti(2), englishUser2);
        QCOMPARE(w->tables().NomiUtenti(8), QStringLiteral("Liberi"));
        QCOMPARE(ui.ListUte->itemText(1), QStringLiteral("(1) Rossi"));
    }

    void wheelOverAListWithoutFocusChangesNothing()
    {
        copyLanguages();
        auto w = open();
        const Form1Controls &ui = w->controls();
        // StrongFocus accepts focus by Tab and click but not by the wheel. With WheelFocus,
        // turning the wheel over a list would focus it and then change its value.
        for (QComboBox *box : w->findChildren<QComboBox *>())
            QVERIFY2(box->focusPolicy() == Qt::StrongFocus, qPrintable(box->objectName()));

        // Sends one notch downwards, -120, to the middle of the widget. sendEvent delivers it
        // directly, so the real pointer position does not matter and the effect can be checked on
        // return.
        auto turn = [](QWidget *target) {
            const QPointF at(target->width() / 2.0, target->height() / 2.0);
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        };
        w->show();
        // Keyboard focus is given only in an active window, so setFocus() has to wait for this.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        ui.ListUte->setFocus();
        // Focus may arrive a little later, so the check is repeated until it holds or times out.
        QTRY_VERIFY(ui.ListUte->hasFocus());
        turn(ui.ScegliNumUtenti);
        turn(ui.ComboAnno);
        // Index 0 is 8 users. A list that followed the wheel would be at index 1, which is 16
        // users.
        QCOMPARE(ui.ScegliNumUtenti->currentIndex(), 0);
        QCOMPARE(w->tables().NumUtenti(), quint8(8));
        QCOMPARE(ui.ComboAnno->currentIndex(), 0);

        // The list the operator is on follows the wheel.
        turn(ui.ListUte);
        // The same event moves the focused list from entry 0 to entry 1, which shows that the
        // lists above stayed put because they had no focus and not because the event was
        // ineffective.
        QCOMPARE(ui.ListUte->currentIndex(), 1);
    }

    // Changing the number of users would discard edited entries. The question counts below are
    // running totals over the whole test, so an unchanged count means no new question.
    void changingTheNumberOfUsersAsksBeforeUnsavedEditsGo()
    {
        copyLanguages();
        auto w = open();
        const Form1Controls &ui = w->controls();
        // Nothing edited yet: no question.
        ui.ScegliNumUtenti->setCurrentIndex(1);
        QCOMPARE(w->tables().NumUtenti(), quint8(16));
        QCOMPARE(m_dialogs.count(QStringLiteral("question")), 0);

        m_dialogs.inputAnswers << QStringLiteral("Rossi");
        // Renaming works on the selected entry, so entry 1 is selected before the click.
        w->rightsEditor().selectEntry(1);
        ui.RinomUte->click();
        // No answer is queued, and the scripted dialog then answers No.
        ui.ScegliNumUtenti->setCurrentIndex(2); // No
        QCOMPARE(m_dialogs.count(QStringLiteral("question")), 1);
        QCOMPARE(w->tables().NumUtenti(), quint8(16));
        QCOMPARE(w->tables().NomiUtenti(1), QStringLiteral("Rossi"));
        // A refusal has to undo the choice in the list as well: it goes back from index 2 to index
        // 1, so that list, tables and parameters all still say 16.
        QCOMPARE(ui.ScegliNumUtenti->currentIndex(), 1);
        QCOMPARE(w->params().NumUtenti, quint8(16));

        // Saved, the edits are safe on disk: no question.
        m_dialogs.fileAnswers << appDir() + QStringLiteral("/saved.tel");
        ui.SalvaCome->click();
        ui.ScegliNumUtenti->setCurrentIndex(0);
        // Still 1: the save cleared the unsaved state, so going from 16 to 8 users needs no
        // question.
        QCOMPARE(m_dialogs.count(QStringLiteral("question")), 1);
        QCOMPARE(w->tables().NumUtenti(), quint8(8));

        // A new edit after the save makes the data unsaved again, so the next change has to ask.
        m_dialogs.inputAnswers << QStringLiteral("Bianchi");
        ui.RinomUte->click();
        // Queued as Yes, so this time the change to 32 goes through and the rename is given up.
        m_dialogs.yesNoAnswers << true;
        ui.ScegliNumUtenti->setCurrentIndex(2);
        QCOMPARE(m_dialogs.count(QStringLiteral("question")), 2);
        QCOMPARE(w->tables().NumUtenti(), quint8(32));
        w->close();
        // The line ends on both sides make sure that 32 is a whole line and not part of another
        // number.
        QVERIFY(readBytes(appDir() + QStringLiteral("/Vocard.ini")).contains("\r\n32\r\n"));
    }
};

// Supplies main() with the QApplication that widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestForm1Startup)
#include "tst_form1_startup.moc"
