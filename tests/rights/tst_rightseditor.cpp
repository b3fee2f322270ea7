/*
 * Tests the editor of the rights tab against real widgets and real tables, with dialogs replaced
 * by scripted answers. Each test builds its own Fixture, queues the answers it needs, acts through
 * keys, clicks or editor calls, and then compares the tables, the grid, the counters and the list
 * of dialogs shown. Answers have to be queued before the action that asks for them, since the
 * dialog call takes its answer at once. The editor numbers rows and columns from 1, with 0 for the
 * headings, while the grid's model counts from 0, so cell (1, 1) is index (0, 0).
 */
#include "base/activitylog.h"
#include "base/texthelpers.h"
#include "lang/stringhe.h"
#include "rights/rightsfile.h"
#include "rights/rightstables.h"
#include "rights/rightstexts.h"
#include "rights/widgets/rightseditor.h"
#include "support/scripteddialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {

// Expected backgrounds: the first for entry 0, the second for the last entry, the third for the
// users in between.
const QColor kEveryone(255, 191, 191);
const QColor kFree(191, 255, 191);
const QColor kUser(255, 255, 191);

// The controls of the rights tab in a plain window, started the way the main
// window starts them: number of users, entry 0, list refill, grid headings.
struct Fixture {
    // Declared first and so destroyed last. It owns the widgets below as their parent, which keeps
    // them alive until the editor that works on them is gone.
    QWidget window;
    QComboBox *ListUte = new QComboBox(&window);
    QTableView *Grid1 = new QTableView(&window);
    QPlainTextEdit *InfoTab = new QPlainTextEdit(&window);
    QLabel *Label1 = new QLabel(&window);
    QLabel *Label2 = new QLabel(&window);
    QPushButton *RinomUte = new QPushButton(&window);
    QPushButton *ElimElem = new QPushButton(&window);
    QPushButton *VediTab = new QPushButton(&window);
    QPlainTextEdit *TextHexCod = new QPlainTextEdit(&window);

    // The editor works on these very objects, not on copies: tests change the tables or the texts
    // directly and expect the editor to see it. They are declared before the editor so that they
    // outlive it.
    RightsTables tables;
    Stringhe s;
    ActivityLog log;
    ScriptedDialogs dialogs;
    std::unique_ptr<RightsEditor> editor;

    QStringList emergencyCalls;
    QString emergencyAnswer;

    explicit Fixture(quint8 N = 8)
    {
        window.resize(600, 500);
        Grid1->setGeometry(10, 40, 290, 260);
        editor
            = std::make_unique<RightsEditor>(RightsEditorControls { ListUte, Grid1, InfoTab, Label1,
                                                 Label2, RinomUte, ElimElem, VediTab, TextHexCod },
                tables, s, log, dialogs);
        // Replaces the real emergency dialog, which would block the test. It records the text it
        // receives, so a test can tell both that it was called and with which number.
        editor->setEmergencyDialog([this](const QString &current) {
            emergencyCalls.append(current);
            return emergencyAnswer;
        });
        // The number of users decides how many entries exist, so it comes before choosing an
        // entry.
        editor->ImpostaNumUtenti(N);
        editor->selectEntry(0);
        editor->RiempiListaUtenti();
        editor->setGridHeadings(s.NomePrefisso(), s.NomePreselezione());
    }

    // Plays the operator: choose an entry, move to a cell, press Enter. Row and column count from
    // 1, and the column is also the number of the list. The current cell may have moved to the
    // next row afterwards, so a test that needs the same cell again must set it again.
    void activate(int entry, int row, int column)
    {
        editor->selectEntry(entry);
        editor->setCurrentCell(row, column);
        QTest::keyClick(Grid1, Qt::Key_Return);
    }

    // The editor colours a widget through its palette, so the colour can be read without showing
    // or painting anything.
    QColor background(QWidget *w) const { return w->palette().color(QPalette::Base); }
};

} // namespace

class TestRightsEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUpShowsEntries();
    void selectionColoursAndDescription();
    void selectedEntryReadable();
    void changingTheNumberOfUsers();
    void cellEditUnderTheSymbolCheck();
    void cellBelowAGapAndHeadingsDoNothing();
    void enterAndDoubleClickActivateOtherKeysDoNot();
    void freeNumbersFirstCellOpensEmergencyDialog();
    void lastRowStaysCurrent();
    void deleteClosesTheGap();
    void rename();
    void renameRefusesWhatARightsFileCannotHold_data();
    void renameRefusesWhatARightsFileCannotHold();
    void unsavedEdits();
    void countersAndCellsTurnRed();
    void hexView();
};

void TestRightsEditor::startUpShowsEntries()
{
    Fixture f;
    // Eight users give nine entries: 0 is Everyone, 1 to 7 are users and 8 is Free numbers.
    QCOMPARE(f.ListUte->count(), 9);
    QCOMPARE(f.ListUte->itemText(0), QStringLiteral("(0) Everyone"));
    QCOMPARE(f.ListUte->itemText(3), QStringLiteral("(3) User 3"));
    QCOMPARE(f.ListUte->itemText(8), QStringLiteral("(8) Free numbers"));
    for (int i = 0; i < 9; ++i)
        QCOMPARE(f.ListUte->itemData(i).toInt(), i);
    QCOMPARE(f.editor->selectedEntry(), 0);

    const QString title = QStringLiteral("Orvessa - Software controllo Vocard v2.0  (8 users)");
    QCOMPARE(f.window.windowTitle(), title);
    QCOMPARE(f.editor->windowTitle(), title);
    // Only the end of the line is compared, as something precedes the title. The count of 1 on the
    // next line shows that starting up logs the number of users once and the other steps log
    // nothing.
    QVERIFY(f.log.text().endsWith(QStringLiteral("> ") + title + QStringLiteral("\r\n")));
    QCOMPARE(f.log.text().count(QStringLiteral("\r\n")), 1);

    auto *m = f.Grid1->model();
    QCOMPARE(m->rowCount(), 64);
    QCOMPARE(m->columnCount(), 2);
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), f.s.NomePrefisso());
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), f.s.NomePreselezione());
    QCOMPARE(m->headerData(0, Qt::Vertical).toInt(), 1);
    QCOMPARE(m->headerData(63, Qt::Vertical).toInt(), 64);
    QCOMPARE(f.Grid1->columnWidth(0), 120);
    QCOMPARE(f.Grid1->columnWidth(1), 120);
    QCOMPARE(f.Grid1->verticalHeader()->width(), 20);
    // Each list has room for 512 nibbles, and a number takes one per symbol plus one more. Entry 0
    // is empty, so both counters show the full 512.
    QCOMPARE(f.Label1->text(), QStringLiteral("512"));
    QCOMPARE(f.Label2->text(), QStringLiteral("512"));
}

void TestRightsEditor::selectionColoursAndDescription()
{
    Fixture f;
    QCOMPARE(f.background(f.ListUte), kEveryone);
    QCOMPARE(f.background(f.InfoTab), kEveryone);
    // QPlainTextEdit gives its text back with bare line feeds, so the expected text has to lose
    // its carriage returns before the comparison.
    QCOMPARE(f.InfoTab->toPlainText(),
        FormattaStringa(f.s.DescrUtente0(), 10000)
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // The operator's choice in the list runs the same handling.
    f.ListUte->setCurrentIndex(8);
    QCOMPARE(f.background(f.ListUte), kFree);
    QCOMPARE(f.background(f.InfoTab), kFree);
    // 11 nibbles are in use: 3 for 11, 4 for 800 and 4 for a third number of three digits.
    QCOMPARE(f.Label1->text(), QStringLiteral("501"));
    QCOMPARE(f.Grid1->model()->index(1, 0).data().toString(), QStringLiteral("800"));

    f.ListUte->setCurrentIndex(5);
    QCOMPARE(f.background(f.InfoTab), kUser);
    QCOMPARE(f.InfoTab->toPlainText(),
        FormattaStringa(f.s.DescrUtenti1() + QStringLiteral("User 5") + f.s.DescrUtenti2(), 10000)
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Back on a user without numbers, the counter and the grid must show nothing left over from
    // the free numbers.
    QCOMPARE(f.Label1->text(), QStringLiteral("512"));
    QVERIFY(f.Grid1->model()->index(1, 0).data().toString().isEmpty());
}

// The selected entry of the open list, as drawn on each entry colour: its
// text keeps a contrast of at least 4.5:1 with the selection's background.
void TestRightsEditor::selectedEntryReadable()
{
    Fixture f;
    // The popup has to be really drawn on screen, because the test judges pixels and not palette
    // entries.
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    for (const auto &[entry, colour] : { std::pair(0, kEveryone), { 5, kUser }, { 8, kFree } }) {
        f.ListUte->setCurrentIndex(entry);
        QCOMPARE(f.background(f.ListUte), colour);
        f.ListUte->showPopup();
        QAbstractItemView *view = f.ListUte->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QRect item = view->visualRect(view->currentIndex());
        QVERIFY(!item.isEmpty());
        const QImage image = view->viewport()->grab(item).toImage();
        // The background is the colour most of the item has; the text's is
        // the one farthest from it.
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        // Zero is a fully transparent colour that an opaque image does not contain. Its count is
        // then 0, so the first colour visited replaces it.
        QRgb background = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(background))
                background = it.key();
        double best = 1;
        // Smoothed letter edges give many shades between text and background. Taking the highest
        // contrast picks the solid part of the letters, and starting at 1, the lowest possible
        // ratio, keeps the result valid even if no text were drawn.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            best = std::max(best, RightsEditor::contrasto(QColor(background), QColor(it.key())));
        QVERIFY2(best >= 4.5,
            qPrintable(QStringLiteral("entry %1: %2 on %3")
                           .arg(entry)
                           .arg(best)
                           .arg(QColor(background).name())));
        // The text in the closed box too.
        QVERIFY(RightsEditor::contrasto(f.ListUte->palette().color(QPalette::ButtonText), colour)
            >= 4.5);
        // Closed before the next round, so that each popup opens anew with the colours of its own
        // entry.
        f.ListUte->hidePopup();
    }
    // The ratio itself: black on white 21, a colour on itself 1.
    QCOMPARE(qRound(RightsEditor::contrasto(Qt::black, Qt::white) * 100), 2100);
    QCOMPARE(RightsEditor::contrasto(kUser, kUser), 1.0);
}

void TestRightsEditor::changingTheNumberOfUsers()
{
    Fixture f(32);
    f.editor->selectEntry(20);
    f.editor->setCurrentCell(3, 2);
    // Set by hand so that the check below can show that changing the number of users clears it.
    f.tables.setNomiDaFile(true);

    f.editor->ImpostaNumUtenti(16);
    // Entries now run from 0 to 16, so entry 20 no longer exists and the selection falls back to
    // 0. Entry 5 further down survives the change to 8 users and stays selected.
    QCOMPARE(f.ListUte->count(), 17);
    QCOMPARE(f.editor->selectedEntry(), 0); // 20 is gone
    QCOMPARE(f.background(f.InfoTab), kEveryone);
    QVERIFY(!f.tables.NomiDaFile());
    QCOMPARE(f.editor->currentRow(), 3); // the current cell is kept
    QCOMPARE(f.editor->currentColumn(), 2);

    f.editor->selectEntry(5);
    f.editor->ImpostaNumUtenti(8);
    QCOMPARE(f.editor->selectedEntry(), 5);
    QCOMPARE(f.ListUte->itemText(8), QStringLiteral("(8) Free numbers"));
    // One line each for 32, 16 and 8 users. The next check finds the 8 in the first line, so the
    // log puts the newest line on top.
    QCOMPARE(f.log.text().count(QStringLiteral("\r\n")), 3);
    QVERIFY(
        f.log.text().section(QStringLiteral("\r\n"), 0, 0).endsWith(QStringLiteral("(8 users)")));
}

void TestRightsEditor::cellEditUnderTheSymbolCheck()
{
    Fixture f;
    f.editor->selectEntry(3);
    f.editor->setCurrentCell(1, 1);
    f.dialogs.inputAnswers << QStringLiteral("0039");
    QTest::keyClick(f.Grid1, Qt::Key_Return);

    QCOMPARE(f.dialogs.count(QStringLiteral("input")), 1);
    // A reference into the list of dialogs: use it before the next dialog is shown, because adding
    // an entry can move the others in memory.
    const auto &shown = f.dialogs.shown.last();
    QCOMPARE(shown.text,
        QStringLiteral("1\u00B0 Prefix per \"USER 3\"\r\n")
            + FormattaStringa(f.s.MessPremAnnulla(), 55));
    QCOMPARE(shown.title, f.s.TitoloPremAnnulla());
    QCOMPARE(shown.extra, QString());
    QCOMPARE(f.tables.DirittiUtente(3, 1, 1), QStringLiteral("0039"));
    QCOMPARE(f.Grid1->model()->index(0, 0).data().toString(), QStringLiteral("0039"));
    // An accepted number moves the current cell one row down, so the operator can type a column of
    // numbers without using the arrows.
    QCOMPARE(f.editor->currentRow(), 2);
    QCOMPARE(f.editor->currentColumn(), 1);
    // 0039 takes 4 symbols plus 1, and 512 - 5 = 507.
    QCOMPARE(f.Label1->text(), QStringLiteral("507"));

    // Row 2: a blank, a 16-symbol number and a cancel all leave it empty; only
    // the too-long number says why.
    f.dialogs.inputAnswers << QStringLiteral("00 39") << QStringLiteral("0123456789012345")
                           << QString();
    // The current row must stay at 2 after each refusal; if it moved, the later answers would meet
    // another cell.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(f.Grid1, Qt::Key_Return);
    QVERIFY(f.tables.DirittiUtente(3, 1, 2).isEmpty());
    QCOMPARE(f.editor->currentRow(), 2);
    QCOMPARE(f.dialogs.count(QStringLiteral("message")), 1);
    // The last four dialogs are input, input, message, input, so the message is the last but one.
    // The text has to name the limit of 15 symbols.
    QVERIFY(f.dialogs.shown[f.dialogs.shown.size() - 2].text.contains(QStringLiteral("15")));
    QCOMPARE(f.dialogs.shown[f.dialogs.shown.size() - 2].icon, Dialogs::Icon::Exclamation);
    QCOMPARE(f.Label1->text(), QStringLiteral("507"));

    // Changing a number: the prompt offers the current text.
    f.editor->setCurrentCell(1, 1);
    f.dialogs.inputAnswers << QStringLiteral("*#ABC");
    QTest::keyClick(f.Grid1, Qt::Key_Return);
    QCOMPARE(f.dialogs.shown.last().extra, QStringLiteral("0039"));
    QCOMPARE(f.tables.DirittiUtente(3, 1, 1), QStringLiteral("*#ABC"));
    // The new number has 5 symbols where the old one had 4, so the counter drops by one, from 507
    // to 506.
    QCOMPARE(f.Label1->text(), QStringLiteral("506"));
}

void TestRightsEditor::cellBelowAGapAndHeadingsDoNothing()
{
    Fixture f;
    f.tables.setDirittiUtente(2, 1, 1, QStringLiteral("1"));
    // A list is filled from the top without gaps: a cell can be edited only if it holds a number
    // or is the first empty one. With one number in list 1, row 2 is open and row 3 is not.
    f.activate(2, 3, 1); // row 2 of list 1 is empty
    // Entry 2 has nothing in list 2, so only its row 1 would be open; the number in list 1 does
    // not help.
    f.activate(2, 2, 2); // row 1 of list 2 is empty
    f.editor->setCurrentCell(0, 0);
    QTest::keyClick(f.Grid1, Qt::Key_Return);
    // The delete button has to ignore the heading cell as well: the 1 in row 1 must still be
    // there.
    f.ElimElem->click();
    QCOMPARE(f.dialogs.shown.size(), 0);
    QCOMPARE(f.tables.DirittiUtente(2, 1, 1), QStringLiteral("1"));

    // The same entry again, now on the first empty row, shows that the refusals above came from
    // the position and not from the entry.
    f.dialogs.inputAnswers << QStringLiteral("2");
    f.activate(2, 2, 1);
    QCOMPARE(f.tables.DirittiUtente(2, 1, 2), QStringLiteral("2"));
}

void TestRightsEditor::enterAndDoubleClickActivateOtherKeysDoNot()
{
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.editor->selectEntry(4);
    f.editor->setCurrentCell(1, 2);

    QTest::keyClick(f.Grid1, Qt::Key_5);
    QTest::keyClick(f.Grid1, Qt::Key_A);
    // Digits and letters are not taken as the start of a number: nothing opens and the current
    // cell does not move to a match.
    QCOMPARE(f.dialogs.shown.size(), 0);
    QCOMPARE(f.editor->currentRow(), 1);

    f.dialogs.inputAnswers << QStringLiteral("12");
    QTest::keyClick(f.Grid1, Qt::Key_Enter); // the keypad's Enter as well
    QCOMPARE(f.tables.DirittiUtente(4, 2, 1), QStringLiteral("12"));

    f.dialogs.inputAnswers << QStringLiteral("34");
    // Index (1, 1) is row 2 of list 2, the first empty row after the number just entered. The
    // position on screen is only meaningful because the window was shown.
    const QRect cell = f.Grid1->visualRect(f.Grid1->model()->index(1, 1));
    // A real double click: press and release, then the double-click press.
    QTest::mouseClick(f.Grid1->viewport(), Qt::LeftButton, {}, cell.center());
    // Still the one prompt from the Enter key: a single click selects the cell without opening it.
    QCOMPARE(f.dialogs.count(QStringLiteral("input")), 1);
    QTest::mouseDClick(f.Grid1->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(f.dialogs.count(QStringLiteral("input")), 2);
    QCOMPARE(f.tables.DirittiUtente(4, 2, 2), QStringLiteral("34"));
    QCOMPARE(f.editor->currentRow(), 3);
}

void TestRightsEditor::freeNumbersFirstCellOpensEmergencyDialog()
{
    Fixture f;
    f.emergencyAnswer = QStringLiteral("112");
    f.activate(8, 1, 1);
    // Only the first cell of the free numbers opens this dialog, and it receives the number
    // already there, 11.
    QCOMPARE(f.emergencyCalls, QStringList { QStringLiteral("11") });
    QCOMPARE(f.dialogs.shown.size(), 0);
    QCOMPARE(f.tables.DirittiUtente(8, 1, 1), QStringLiteral("112"));
    QCOMPARE(f.editor->currentRow(), 2);
    // 112 is one symbol longer than 11, so the 501 nibbles free at the start become 500.
    QCOMPARE(f.Label1->text(), QStringLiteral("500"));

    // The dialog's answer goes through the same check.
    f.emergencyAnswer = QStringLiteral("-5");
    // Activating sets the cell again, because the accepted answer had moved the current row to 2.
    f.activate(8, 1, 1);
    QCOMPARE(f.tables.DirittiUtente(8, 1, 1), QStringLiteral("112"));

    // Every other cell asks for a typed number.
    f.activate(8, 1, 2);
    f.activate(8, 2, 1);
    f.activate(0, 1, 1);
    QCOMPARE(f.emergencyCalls.size(), 2);
    QCOMPARE(f.dialogs.count(QStringLiteral("input")), 3);
}

void TestRightsEditor::lastRowStaysCurrent()
{
    Fixture f;
    // The tables are filled directly, which is quicker than 63 prompts, and leaves row 64 as the
    // first empty one.
    for (int r = 1; r <= 63; ++r)
        f.tables.setDirittiUtente(1, 2, r, QStringLiteral("1"));
    f.dialogs.inputAnswers << QStringLiteral("64");
    f.activate(1, 64, 2);
    QCOMPARE(f.tables.DirittiUtente(1, 2, 64), QStringLiteral("64"));
    // There is no row 65 to move to, so the current cell stays where it is.
    QCOMPARE(f.editor->currentRow(), 64);
    // 63 numbers of one symbol take 2 nibbles each and 64 takes 3: 512 - 126 - 3 = 383.
    QCOMPARE(f.Label2->text(), QString::number(512 - 63 * 2 - 3));
}

void TestRightsEditor::deleteClosesTheGap()
{
    Fixture f;
    f.tables.setDirittiUtente(2, 1, 1, QStringLiteral("1"));
    f.tables.setDirittiUtente(2, 1, 2, QStringLiteral("22"));
    f.tables.setDirittiUtente(2, 1, 3, QStringLiteral("333"));
    f.editor->selectEntry(2);
    // 1, 22 and 333 take 2, 3 and 4 nibbles, 9 in all. Deleting 22 gives 3 back, which leaves 6 in
    // use below.
    QCOMPARE(f.Label1->text(), QString::number(512 - 9));
    f.editor->setCurrentCell(2, 1);
    f.ElimElem->click();
    QCOMPARE(f.tables.DirittiUtente(2, 1, 1), QStringLiteral("1"));
    // The number below moves up one row. A hole would break the rule that a list has no gaps, and
    // the rows after it could no longer be reached.
    QCOMPARE(f.tables.DirittiUtente(2, 1, 2), QStringLiteral("333"));
    QVERIFY(f.tables.DirittiUtente(2, 1, 3).isEmpty());
    QCOMPARE(f.Grid1->model()->index(1, 0).data().toString(), QStringLiteral("333"));
    QVERIFY(f.Grid1->model()->index(2, 0).data().toString().isEmpty());
    QCOMPARE(f.Label1->text(), QString::number(512 - 6));
    QCOMPARE(f.editor->currentRow(), 2);
}

void TestRightsEditor::rename()
{
    Fixture f;
    // The null string stands for a cancel, which must leave the old name in place; the second
    // click then takes the real answer.
    f.dialogs.inputAnswers << QString() << QStringLiteral("Ufficio");
    f.RinomUte->click();
    const auto &shown = f.dialogs.shown.last();
    QCOMPARE(shown.kind, QStringLiteral("input"));
    QCOMPARE(shown.text,
        FormattaStringa(f.s.MessRinom1() + QStringLiteral(" EVERYONE'.") + f.s.MessRinom2()
                + QStringLiteral("0"),
            55));
    QCOMPARE(shown.title, QStringLiteral("Everyone"));
    // Unlike the prompt for a number, this one does not offer the current text: the name appears
    // in the title instead.
    QCOMPARE(shown.extra, QString());
    QCOMPARE(f.tables.NomiUtenti(0), QStringLiteral("Everyone"));

    f.RinomUte->click();
    QCOMPARE(f.tables.NomiUtenti(0), QStringLiteral("Ufficio"));
    QCOMPARE(f.ListUte->itemText(0), QStringLiteral("(0) Ufficio"));
    QCOMPARE(f.editor->selectedEntry(), 0);
    QVERIFY(!f.tables.NomiDaFile());

    // A user's description follows the new name.
    f.editor->selectEntry(2);
    f.dialogs.inputAnswers << QStringLiteral("Rossi");
    f.RinomUte->click();
    QVERIFY(f.InfoTab->toPlainText().contains(QStringLiteral("Rossi")));

    // A new language's default names replace the default names of any
    // language; the names typed by hand stay.
    f.s.setNomeChiunque(QStringLiteral("Chiunque"));
    f.s.setNomeUtente(QStringLiteral("Utente"));
    // The argument lists the languages whose default names may be replaced, here the built-in one
    // with Everyone and User. User 1 matches and becomes Utente 1, while Ufficio and Rossi match
    // no default.
    f.editor->RigeneraNomi({ Stringhe() });
    QCOMPARE(f.ListUte->itemText(0), QStringLiteral("(0) Ufficio"));
    QCOMPARE(f.ListUte->itemText(1), QStringLiteral("(1) Utente 1"));
    QCOMPARE(f.ListUte->itemText(2), QStringLiteral("(2) Rossi"));
    QCOMPARE(f.editor->selectedEntry(), 2);
}

void TestRightsEditor::renameRefusesWhatARightsFileCannotHold_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("problem");
    using P = RightsFile::NameProblem;
    // The separator is refused only at the start of a name. The last row has it after other text
    // and is accepted.
    QTest::newRow("header separator") << "******-------Rossi" << int(P::HeaderSeparator);
    QTest::newRow("line break") << "Rossi\r\nBianchi" << int(P::ControlCharacter);
    QTest::newRow("line feed") << "Rossi\nBianchi" << int(P::ControlCharacter);
    QTest::newRow("tab") << "Rossi\tBianchi" << int(P::ControlCharacter);
    QTest::newRow("greek") << QStringLiteral("\u0394elta") << int(P::NotInCodePage);
    // Written as a universal character name because this character lies outside the 16-bit range
    // and takes two QChar units in a QString.
    QTest::newRow("beyond 16 bits") << QStringLiteral("Rossi \U0001F600") << int(P::NotInCodePage);
    // Accented letters, the euro sign and the OE ligature must all pass: the code page is wider
    // than ASCII and than Latin-1, which lacks the last two.
    QTest::newRow("code page") << QStringLiteral("Citt\u00E0 \u20AC \u0152uvre") << int(P::None);
    QTest::newRow("separator inside") << "Rossi ******-------" << int(P::None);
}

void TestRightsEditor::renameRefusesWhatARightsFileCannotHold()
{
    QFETCH(QString, answer);
    QFETCH(int, problem);
    Fixture f;
    f.editor->selectEntry(3);
    f.dialogs.inputAnswers << answer;
    f.RinomUte->click();
    // The check is also called directly, so the row tests both the reason it gives and the way the
    // editor acts on it.
    QCOMPARE(int(RightsFile::checkNome(answer)), problem);
    if (problem == int(RightsFile::NameProblem::None)) {
        QCOMPARE(f.tables.NomiUtenti(3), answer);
        QCOMPARE(f.dialogs.count(QStringLiteral("message")), 0);
        // The remaining checks concern a refused name only.
        return;
    }
    QCOMPARE(f.tables.NomiUtenti(3), QStringLiteral("User 3"));
    QCOMPARE(f.ListUte->itemText(3), QStringLiteral("(3) User 3"));
    QCOMPARE(f.dialogs.count(QStringLiteral("message")), 1);
    const auto &shown = f.dialogs.shown.last();
    QCOMPARE(shown.icon, Dialogs::Icon::Exclamation);
    // The expected text is built from the same problem value, so a message meant for another
    // reason would fail here.
    QCOMPARE(shown.text,
        FormattaStringa(
            RightsTexts::messaggioNome(RightsFile::NameProblem(problem), ExtraTexts()), 55));
}

void TestRightsEditor::unsavedEdits()
{
    Fixture f;
    QVERIFY(!f.editor->modifichePendenti());
    // With nothing to lose the answer is yes straight away, and the count on the next line proves
    // that no question was shown.
    QVERIFY(f.editor->confermaCambioNumUtenti());
    QCOMPARE(f.dialogs.count(QStringLiteral("question")), 0);

    // New default names in another language are no edit.
    f.s.setNomeChiunque(QStringLiteral("Chiunque"));
    // The names in the tables do change here, so a plain comparison with the names at start-up
    // would wrongly report an edit.
    f.editor->RigeneraNomi({ Stringhe() });
    QVERIFY(!f.editor->modifichePendenti());

    f.dialogs.inputAnswers << QStringLiteral("0039");
    f.activate(2, 1, 1);
    QVERIFY(f.editor->modifichePendenti());
    QVERIFY(!f.editor->confermaCambioNumUtenti()); // No
    // Without a queued answer the question above came back as No; this one is answered Yes. Both
    // were really asked, hence the count of 2.
    f.dialogs.yesNoAnswers << true;
    QVERIFY(f.editor->confermaCambioNumUtenti());
    QCOMPARE(f.dialogs.count(QStringLiteral("question")), 2);
    QCOMPARE(f.dialogs.shown.last().text,
        FormattaStringa(RightsTexts::domandaCambioNumUtenti(ExtraTexts()), 55));

    // Deleting it again leaves nothing to lose; so does a save.
    f.editor->setCurrentCell(1, 1);
    f.ElimElem->click();
    QVERIFY(!f.editor->modifichePendenti());
    f.dialogs.inputAnswers << QStringLiteral("Ufficio");
    f.RinomUte->click();
    QVERIFY(f.editor->modifichePendenti());
    // After a save the renamed entry counts as the new starting point, although the name still
    // differs from the default.
    f.editor->segnaSalvato();
    QVERIFY(!f.editor->modifichePendenti());
    // Changing the number of users rebuilds the list but is not an edit in itself.
    f.editor->ImpostaNumUtenti(16);
    QVERIFY(!f.editor->modifichePendenti());
}

void TestRightsEditor::countersAndCellsTurnRed()
{
    Fixture f;
    // Taken from the label while the counter is positive, since the normal colour depends on the
    // platform's palette.
    const QColor normal = f.Label1->palette().color(QPalette::WindowText);
    QVERIFY(normal != QColor(255, 0, 0));

    // 56 numbers of 7 symbols and 8 of 8: 8 nibbles too many.
    for (int r = 1; r <= 64; ++r)
        f.tables.setDirittiUtente(
            3, 1, r, r <= 56 ? QStringLiteral("1234567") : QStringLiteral("12345678"));
    // Two numbers that typing would not let in: one has 16 symbols, one over the limit, and the
    // other a lower-case letter, where only capitals such as ABC are accepted.
    f.tables.setDirittiUtente(3, 2, 1, QStringLiteral("0123456789012345"));
    f.tables.setDirittiUtente(3, 2, 2, QStringLiteral("12a"));
    f.editor->selectEntry(3);
    QCOMPARE(f.Label1->text(), QStringLiteral("-8"));
    QCOMPARE(f.Label1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // List 2 uses 17 + 4 = 21 nibbles, so its counter stays normal although two of its cells are
    // red: the label reacts to the space left, not to bad numbers.
    QCOMPARE(f.Label2->palette().color(QPalette::WindowText), normal);

    auto *m = f.Grid1->model();
    QCOMPARE(m->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    QCOMPARE(m->index(1, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    // The cells of list 1 are valid one by one, so none is marked even though together they do not
    // fit. An empty cell is not marked either.
    QVERIFY(!m->index(0, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(!m->index(2, 1).data(Qt::BackgroundRole).isValid());

    f.editor->setCurrentCell(64, 1);
    f.ElimElem->click();
    // Row 64 held 8 symbols, so deleting it frees 9 nibbles: -8 + 9 = 1, and the red must go away
    // again.
    QCOMPARE(f.Label1->text(), QStringLiteral("1"));
    QCOMPARE(f.Label1->palette().color(QPalette::WindowText), normal);
}

void TestRightsEditor::hexView()
{
    Fixture f;
    f.editor->selectEntry(2);
    f.VediTab->click();
    QStringList expected;
    // 32 rows of 16 values make 512, the capacity the counter starts from. Every value is followed
    // by a blank, so each row ends in one.
    for (int i = 0; i < 32; ++i)
        expected.append(QStringLiteral("00 ").repeated(16));
    QCOMPARE(f.TextHexCod->toPlainText(), expected.join(QLatin1Char('\n')));

    f.editor->selectEntry(8);
    f.VediTab->click();
    // Each number is its length followed by its symbols, one value apiece: 02 01 01 is 11, 03 08
    // 00 00 is 800 and 03 08 00 03 is 803. These 11 values are the 11 nibbles missing from the
    // counter of this entry, and zeros fill the rest.
    QVERIFY(f.TextHexCod->toPlainText().startsWith(
        QStringLiteral("02 01 01 03 08 00 00 03 08 00 03 00 00 00 00 00 \n00 ")));
}

QTEST_MAIN(TestRightsEditor)
#include "tst_rightseditor.moc"
