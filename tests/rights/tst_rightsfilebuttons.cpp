#include "base/activitylog.h"
#include "support/files.h"
#include "base/textfile.h"
#include "base/texthelpers.h"
#include "lang/stringhe.h"
#include "rights/rightsfile.h"
#include "rights/rightstables.h"
#include "rights/widgets/rightseditor.h"
#include "rights/widgets/rightsfilebuttons.h"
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
    ScriptedDialogs dialogs;
    std::unique_ptr<RightsEditor> editor;
    std::unique_ptr<RightsFileButtons> buttons;

    explicit Fixture(const QString &appDir, quint8 N = 8)
    {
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
    void failedSaveIsReported();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestRightsFileButtons::dialogsAndCancel()
{
    Fixture f(m_dir.path());
    f.s.setDescrTuttiFi(QStringLiteral("Tutti i file"));
    QVERIFY(!f.SalvNum->isEnabled());

    f.CarNum->click();
    f.SalvaCome->click();
    QCOMPARE(f.dialogs.shown.size(), 2);
    const QString filter = QStringLiteral("File TEL (*.tel)|*.tel|Tutti i file (*.*)|*.*");
    QCOMPARE(f.dialogs.shown[0].kind, QStringLiteral("open"));
    QCOMPARE(f.dialogs.shown[0].text, filter);
    QCOMPARE(f.dialogs.shown[0].title, f.s.TitoloFinApriFi());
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
    f.tables.setDirittiUtente(1, 1, 2, QStringLiteral("0039"));
    const QString file = path(QStringLiteral("rights.tel"));
    f.dialogs.fileAnswers << file;
    f.SalvaCome->click();
    QCOMPARE(f.buttons->FileNumeri(), file);
    QVERIFY(f.SalvNum->isEnabled());
    QCOMPARE(readBytes(file),
        Cp1252::encode(
            RightsFile::linee(f.tables).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));

    f.tables.setDirittiUtente(2, 1, 2, QStringLiteral("1055"));
    f.SalvNum->click();
    QVERIFY(readBytes(file).contains("\r\n1055\r\n"));

    // Another run of the window: 16 users, a user 2 selected, then the load.
    Fixture g(m_dir.path(), 16);
    g.editor->selectEntry(2);
    g.editor->setCurrentCell(1, 2);
    g.dialogs.fileAnswers << file;
    g.CarNum->click();
    QCOMPARE(g.buttons->FileNumeri(), file);
    QVERIFY(g.SalvNum->isEnabled());
    QVERIFY(g.tables.NomiDaFile());
    QCOMPARE(g.ListUte->itemText(2), QStringLiteral("(2) Rossi, \"Mario\""));
    QCOMPARE(g.ListUte->itemText(16), QStringLiteral("(16) Free numbers"));
    QCOMPARE(g.ListUte->itemText(9), QStringLiteral("(9) User 9"));
    QCOMPARE(g.editor->selectedEntry(), 2);
    QCOMPARE(g.Grid1->model()->index(0, 1).data().toString(), QStringLiteral("1055"));
    QCOMPARE(g.Label1->text(), QStringLiteral("507"));
    QCOMPARE(g.editor->currentColumn(), 2);
    QVERIFY(g.InfoTab->toPlainText().contains(QStringLiteral("Rossi")));
}

void TestRightsFileButtons::failedLoadChangesNothing()
{
    Fixture f(m_dir.path());
    f.tables.setNomeUtente(1, QStringLiteral("Kept"));
    f.tables.setDirittiUtente(2, 1, 1, QStringLiteral("77"));
    f.editor->RiempiListaUtenti();
    const QStringList before = RightsFile::linee(f.tables);

    const QString missing = path(QStringLiteral("missing.tel"));
    QFile empty(path(QStringLiteral("empty.tel")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    f.dialogs.fileAnswers << missing << empty.fileName();
    f.CarNum->click();
    f.CarNum->click();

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
    QCOMPARE(f.buttons->FileNumeri(), empty.fileName());

    // A save after a failed load goes to the file that was chosen.
    f.dialogs.fileAnswers << missing;
    f.CarNum->click();
    f.SalvNum->setEnabled(true);
    f.SalvNum->click();
    QVERIFY(QFile::exists(missing));
}

void TestRightsFileButtons::failedSaveIsReported()
{
    Fixture f(m_dir.path());
    const QString bad = path(QStringLiteral("no-such-folder/rights.tel"));
    f.dialogs.fileAnswers << bad;
    f.SalvaCome->click();
    QCOMPARE(f.dialogs.count(QStringLiteral("message")), 1);
    QVERIFY(f.dialogs.shown.last().text.contains(bad));
    QVERIFY(!f.SalvNum->isEnabled());

    // Save after a failed load of a file in a missing folder: reported, and the
    // file saved before is left alone.
    const QString good = path(QStringLiteral("good.tel"));
    f.dialogs.fileAnswers << good << bad;
    f.SalvaCome->click();
    QVERIFY(f.SalvNum->isEnabled());
    const QByteArray saved = readBytes(good);
    QVERIFY(!saved.isEmpty());
    f.CarNum->click();
    QCOMPARE(f.buttons->FileNumeri(), bad);
    f.tables.setNomeUtente(0, QStringLiteral("Changed"));
    f.SalvNum->click();
    QCOMPARE(f.dialogs.count(QStringLiteral("message")), 3);
    QCOMPARE(f.dialogs.shown.last().icon, Dialogs::Icon::Exclamation);
    QVERIFY(f.dialogs.shown.last().text.contains(bad));
    QCOMPARE(readBytes(good), saved);
    QVERIFY(f.SalvNum->isEnabled());
}

QTEST_MAIN(TestRightsFileButtons)
#include "tst_rightsfilebuttons.moc"
