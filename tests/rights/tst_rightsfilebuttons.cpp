/*
 * Clicks the load, save and save-as buttons of the rights window and checks what they leave
 * behind. A Fixture builds the controls, an editor and the button handler around one set of
 * tables. ScriptedDialogs takes the place of real dialogs: it hands out the paths queued in
 * fileAnswers and records what was shown. The tests then look at the tables, the path kept in
 * FileNumeri, the state of the Save button and the bytes on disk. The rule behind the failure
 * tests is that a load or save that fails must not replace the path kept before.
 */
#include "base/activitylog.h"
#include "base/textfile.h"
#include "base/texthelpers.h"
#include "lang/stringhe.h"
#include "rights/rightsfile.h"
#include "rights/rightstables.h"
#include "rights/widgets/rightseditor.h"
#include "rights/widgets/rightsfilebuttons.h"
#include "support/files.h"
#include "support/scripteddialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// One window with its own tables and dialogs, so a test can build two and treat them as separate
// runs. The order of the members matters: window comes first because the controls are created as
// its children, and editor and buttons come last so that they are destroyed before the things they
// were given.
struct Fixture {
    QWidget window;
    QComboBox *ListUte = new QComboBox(&window);
    QTableView *Grid1 = new QTableView(&window);
    QPlainTextEdit *InfoTab = new QPlainTextEdit(&window);
    QLabel *Label1 = new QLabel(&window);
    QLabel *Label2 = new QLabel(&window);
    QPushButton *RinomUte = new QPushButton(&window);
    QPushButton *ElimElem = new QPushButton(&window);
    QPushButton *CarNum = new QPushButton(&window);
    QPushButton *SalvNum = new QPushButton(&window);
    QPushButton *SalvaCome = new QPushButton(&window);

    RightsTables tables;
    Stringhe s;
    ActivityLog log;
    // A file dialog with no path queued ends as if the user had cancelled it.
    ScriptedDialogs dialogs;
    std::unique_ptr<RightsEditor> editor;
    std::unique_ptr<RightsFileButtons> buttons;

    explicit Fixture(const QString &appDir, quint8 N = 8)
    {
        // Has to be built before the buttons, which are given *editor. Both get the same tables
        // that the tests also change directly.
        editor
            = std::make_unique<RightsEditor>(RightsEditorControls { ListUte, Grid1, InfoTab, Label1,
                                                 Label2, RinomUte, ElimElem, nullptr, nullptr },
                tables, s, log, dialogs);
        buttons = std::make_unique<RightsFileButtons>(
            CarNum, SalvNum, SalvaCome, *editor, tables, s, dialogs, appDir);
        editor->ImpostaNumUtenti(N);
        editor->selectEntry(0);
        editor->RiempiListaUtenti();
    }
};

} // namespace

class TestRightsFileButtons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }
    void dialogsAndCancel();
    void saveAsThenSaveThenLoad();
    void failedLoadChangesNothing();
    void saveAfterAFailedLoadKeepsTheLoadedFile();
    void whatCannotBeARightsFileIsRefused_data();
    void whatCannotBeARightsFileIsRefused();
    void failedSaveIsReported();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// Nothing is queued, so both dialogs are cancelled: no path is kept, Save stays disabled and no
// message comes up, as only two dialogs were shown.
void TestRightsFileButtons::dialogsAndCancel()
{
    Fixture f(m_dir.path());
    // Set after the buttons were built, so the filter must pick up the text as it is at the click.
    f.s.setDescrTuttiFi(QStringLiteral("Tutti i file"));
    QVERIFY(!f.SalvNum->isEnabled());

    f.CarNum->click();
    f.SalvaCome->click();
    QCOMPARE(f.dialogs.shown.size(), 2);
    const QString filter = QStringLiteral("File TEL (*.tel)|*.tel|Tutti i file (*.*)|*.*");
    QCOMPARE(f.dialogs.shown[0].kind, QStringLiteral("open"));
    QCOMPARE(f.dialogs.shown[0].text, filter);
    QCOMPARE(f.dialogs.shown[0].title, f.s.TitoloFinApriFi());
    // The start folder is the one given to the Fixture; the record joins it to the default pattern
    // with a bar.
    QCOMPARE(f.dialogs.shown[0].extra, m_dir.path() + QStringLiteral("|*.tel"));
    QCOMPARE(f.dialogs.shown[1].kind, QStringLiteral("save"));
    QCOMPARE(f.dialogs.shown[1].text, filter);
    QCOMPARE(f.dialogs.shown[1].title, f.s.TitoloFinSalvaFi());
    QCOMPARE(f.dialogs.shown[1].extra, m_dir.path() + QStringLiteral("|*.tel"));

    QVERIFY(f.buttons->FileNumeri().isEmpty());
    QVERIFY(!f.SalvNum->isEnabled());
    QCOMPARE(f.ListUte->itemText(0), QStringLiteral("(0) Everyone"));
}

void TestRightsFileButtons::saveAsThenSaveThenLoad()
{
    Fixture f(m_dir.path());
    f.tables.setNomeUtente(2, QStringLiteral("Rossi, \"Mario\""));
    f.tables.setDirittiUtente(2, 1, 1, QStringLiteral("0039"));
    const QString file = path(QStringLiteral("rights.tel"));
    f.dialogs.fileAnswers << file;
    f.SalvaCome->click();
    QCOMPARE(f.buttons->FileNumeri(), file);
    QVERIFY(f.SalvNum->isEnabled());
    // The file must be exactly the lines of the tables, with CRLF after the last one too, in
    // Windows-1252.
    QCOMPARE(readBytes(file),
        Cp1252::encode(
            RightsFile::linee(f.tables).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));

    f.tables.setDirittiUtente(2, 2, 1, QStringLiteral("1055"));
    // No answer is queued for this click, yet the new number must reach the file chosen by Save
    // As.
    f.SalvNum->click();
    QVERIFY(readBytes(file).contains("\r\n1055\r\n"));

    // Another run of the window: 16 users, a user 2 selected, then the load.
    Fixture g(m_dir.path(), 16);
    g.editor->selectEntry(2);
    // Moves the cursor to column 2 so the checks after the load can tell whether entry and column
    // were kept.
    g.editor->setCurrentCell(1, 2);
    g.dialogs.fileAnswers << file;
    g.CarNum->click();
    QCOMPARE(g.buttons->FileNumeri(), file);
    QVERIFY(g.SalvNum->isEnabled());
    QVERIFY(g.tables.NomiDaFile());
    QCOMPARE(g.ListUte->itemText(2), QStringLiteral("(2) Rossi, \"Mario\""));
    // The file was saved for 8 users, so its last name moves from entry 8 to 16. User 9 is not in
    // it and shows the default name.
    QCOMPARE(g.ListUte->itemText(16), QStringLiteral("(16) Free numbers"));
    QCOMPARE(g.ListUte->itemText(9), QStringLiteral("(9) User 9"));
    QCOMPARE(g.editor->selectedEntry(), 2);
    // Model columns count from 0, so index 1 is list 2, which the editor calls column 2.
    QCOMPARE(g.Grid1->model()->index(0, 1).data().toString(), QStringLiteral("1055"));
    // Free space of list 2: "1055" takes one nibble for its length and four for its digits, and
    // 512 - 5 = 507.
    QCOMPARE(g.Label1->text(), QStringLiteral("507"));
    QCOMPARE(g.editor->currentColumn(), 2);
    QVERIFY(g.InfoTab->toPlainText().contains(QStringLiteral("Rossi")));
}

void TestRightsFileButtons::failedLoadChangesNothing()
{
    Fixture f(m_dir.path());
    f.tables.setNomeUtente(1, QStringLiteral("Kept"));
    f.tables.setDirittiUtente(1, 2, 1, QStringLiteral("77"));
    // The name was set in the tables and not through the editor, so the list has to be filled
    // again to show it.
    f.editor->RiempiListaUtenti();
    const QStringList before = RightsFile::linee(f.tables);

    const QString missing = path(QStringLiteral("missing.tel"));
    QFile empty(path(QStringLiteral("empty.tel")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // One path that does not exist and one file of zero bytes; both must end in the same message.
    f.dialogs.fileAnswers << missing << empty.fileName();
    f.CarNum->click();
    f.CarNum->click();

    // Needed because the loop below skips the file dialogs and would pass if no message had been
    // shown at all.
    QCOMPARE(f.dialogs.count(QStringLiteral("message")), 2);
    for (const auto &shown : f.dialogs.shown) {
        if (shown.kind != QStringLiteral("message"))
            continue;
        QCOMPARE(shown.text, FormattaStringa(f.s.MessErrPriFile(), 45));
        QVERIFY(shown.title.isEmpty());
        QCOMPARE(shown.icon, Dialogs::Icon::Exclamation);
    }
    QCOMPARE(RightsFile::linee(f.tables), before);
    QCOMPARE(f.ListUte->itemText(1), QStringLiteral("(1) Kept"));
    QVERIFY(!f.SalvNum->isEnabled());
    QVERIFY(f.buttons->FileNumeri().isEmpty());
}

void TestRightsFileButtons::saveAfterAFailedLoadKeepsTheLoadedFile()
{
    Fixture f(m_dir.path());
    const QString a = path(QStringLiteral("A.tel"));
    f.tables.setDirittiUtente(3, 1, 1, QStringLiteral("02"));
    QVERIFY(RightsFile::SalvaNumeri(a, f.tables));
    f.dialogs.fileAnswers << a;
    f.CarNum->click();
    QCOMPARE(f.buttons->FileNumeri(), a);

    // Row 2 lies right below the "02" that came back from A, so the save must write the two on
    // successive lines.
    f.tables.setDirittiUtente(3, 1, 2, QStringLiteral("06"));
    // This file is never created, so loading it fails.
    const QString b = path(QStringLiteral("B.tel"));
    f.dialogs.fileAnswers << b;
    f.CarNum->click();
    QCOMPARE(f.dialogs.count(QStringLiteral("message")), 1);
    QCOMPARE(f.buttons->FileNumeri(), a);

    // Had the failed load kept its path, this click would create B and leave A without the "06".
    f.SalvNum->click();
    QVERIFY(!QFile::exists(b));
    QVERIFY(readBytes(a).contains("\r\n02\r\n06\r\n"));
}

// Each row is a file that can be read but must be turned down for its content.
void TestRightsFileButtons::whatCannotBeARightsFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A register export picked through "All files": column titles and records
    // joined by tabs.
    QTest::newRow("register export")
        << QByteArray("User\tDigits\tDay\tMonth\tHour\tMinutes\tNumber\r\n\r\n"
                      "3\t7\t28\t2\t17\t42\t\"0612345\"\r\n");
    // The length is passed because the bytes contain zeros: taken as a plain C string, the array
    // would stop after 10 of its 17 bytes.
    QTest::newRow("raw dump") << QByteArray("\x03\x07\x02\x0b\x07\x12\xa6\x12\x34\x50\0\0\0\0"
                                            "\0\0\xc8",
        17);
    // Ten lines against the nine entries of a window for 8 users. Nine lines without a header
    // would be taken as names.
    QByteArray longText;
    for (int i = 0; i < 10; ++i)
        longText += "line " + QByteArray::number(i) + "\r\n";
    QTest::newRow("more lines than entries and no header") << longText;
    QByteArray names;
    // 32 users make 33 entries, so 34 names are one too many even with a header after them.
    for (int i = 0; i < 34; ++i)
        names += "name " + QByteArray::number(i) + "\r\n";
    QTest::newRow("more names than 32 users have") << names + "******-------\r\n";
    // Has the shape of a rights file, but bare line feeds stand where CRLF is expected.
    QTest::newRow("lone line feeds") << QByteArray("Everyone\nUser 1\n******-------\r\n11\r\n");
    QByteArray headers;
    // 33 entries with two lists each allow 66 headers, so this is one more than can be placed.
    for (int i = 0; i < 67; ++i)
        headers += "******-------\r\n";
    QTest::newRow("more lists than 32 users have") << headers;
}

void TestRightsFileButtons::whatCannotBeARightsFileIsRefused()
{
    QFETCH(QByteArray, bytes);
    Fixture f(m_dir.path());
    // A good file is loaded first, so there is a kept path that the refused load could wrongly
    // replace.
    const QString a = path(QStringLiteral("A.tel"));
    QVERIFY(RightsFile::SalvaNumeri(a, f.tables));
    f.dialogs.fileAnswers << a;
    f.CarNum->click();
    // An unsaved edit: going back to A's content or applying part of the other file would both
    // show in the lines compared below.
    f.tables.setNomeUtente(1, QStringLiteral("Edited"));
    const QStringList before = RightsFile::linee(f.tables);

    const QString other = path(QStringLiteral("other.txt"));
    QVERIFY(writeBytes(other, bytes));
    f.dialogs.fileAnswers << other;
    f.CarNum->click();
    QCOMPARE(f.dialogs.count(QStringLiteral("message")), 1);
    QCOMPARE(f.dialogs.shown.last().text, FormattaStringa(f.s.MessErrPriFile(), 45));
    QCOMPARE(RightsFile::linee(f.tables), before);
    QCOMPARE(f.buttons->FileNumeri(), a);
    f.SalvNum->click(); // still to A, never over the other file
    QCOMPARE(readBytes(other), bytes);
}

// Runs several failures in one window, so the message count adds up from step to step.
void TestRightsFileButtons::failedSaveIsReported()
{
    Fixture f(m_dir.path());
    const QString bad = path(QStringLiteral("no-such-folder/rights.tel"));
    f.dialogs.fileAnswers << bad;
    f.SalvaCome->click();
    QCOMPARE(f.dialogs.count(QStringLiteral("message")), 1);
    // The user is told which path could not be written.
    QVERIFY(f.dialogs.shown.last().text.contains(bad));
    QVERIFY(!f.SalvNum->isEnabled());
    QVERIFY(f.buttons->FileNumeri().isEmpty());

    // Save to a file whose folder has gone: reported, and the button stays.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    const QString good = path(QStringLiteral("sub/good.tel"));
    f.dialogs.fileAnswers << good;
    f.SalvaCome->click();
    QVERIFY(f.SalvNum->isEnabled());
    // Makes the next save fail on a path that worked a moment ago.
    QVERIFY(QDir(path(QStringLiteral("sub"))).removeRecursively());
    f.SalvNum->click();
    QCOMPARE(f.dialogs.count(QStringLiteral("message")), 2);
    QCOMPARE(f.dialogs.shown.last().icon, Dialogs::Icon::Exclamation);
    QVERIFY(f.dialogs.shown.last().text.contains(good));
    QVERIFY(f.SalvNum->isEnabled());

    // A Save As that fails leaves Save on the file saved before.
    f.dialogs.fileAnswers << bad;
    f.SalvaCome->click();
    QCOMPARE(f.buttons->FileNumeri(), good);
}

// Widgets need a full QApplication, so the guiless main would not do here.
QTEST_MAIN(TestRightsFileButtons)
#include "tst_rightsfilebuttons.moc"
