/*
 * Drives QtDialogs through real modal dialogs and checks both what the operator would see and what
 * the caller gets back. A dialog call blocks until its dialog closes, so a test first builds a
 * WhenShown watcher and then makes the call; the watcher's timer goes on firing inside the
 * dialog's event loop, where it can copy what is shown into the test's locals and close the
 * dialog. Once the call returns, the test checks the answer, the recorded values and `missed`. The
 * two text helpers, toNameFilters and withDefaultSuffix, are checked from tables with no dialog.
 * The slots share one QtDialogs and one temporary folder.
 */
#include "app/widgets/qtdialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

// Runs act on the first modal dialog of type D that opens, from inside its own
// event loop. A dialog still open two seconds later (act did not close it, or it
// raised another one) is rejected, so a fault cannot hang the test; `missed` tells.
template<class D> class WhenShown {
public:
    // Build the watcher before the call that opens the dialog and keep it in scope until that call
    // returns: the call blocks, so nothing after it could start the polling. act usually captures
    // the test's locals by reference, which the same scope keeps alive.
    explicit WhenShown(std::function<void(D *)> act)
        : m_act(std::move(act))
    {
        m_poll.setInterval(5);
        // The lambda holds `this` with no context object. That works because the connection ends
        // with m_poll, a member of the same object, and because a QTimer member makes the watcher
        // impossible to copy.
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            // Two phases: until a D is the active modal widget each tick only looks for one;
            // afterwards each tick counts as long as some modal dialog, of whatever type, is open.
            if (!m_seen) {
                if (auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget())) {
                    // Set before act is queued, so the next tick, 5 ms later, cannot queue it a
                    // second time.
                    m_seen = true;
                    // Outside this timer's handler, so the timer keeps watching
                    // should act open a dialog of its own.
                    QMetaObject::invokeMethod(
                        dialog, [this, dialog] { m_act(dialog); }, Qt::QueuedConnection);
                }
            } else if (auto *open = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                       open && ++m_stuck > 400) {
                // Still open, or another dialog came up in its place.
                missed = true;
                // Reached from the 401st counted tick on, 401 x 5 ms being just over two seconds.
                // The count is not reset, so if a dialog was hiding another one behind it, the
                // next tick rejects that one too and the nested event loops unwind one by one.
                open->reject();
            }
        });
        m_poll.start();
    }
    // Stays false when no D opens at all; a test learns of that from the values act should have
    // recorded or from the answer.
    bool missed = false;

private:
    std::function<void(D *)> m_act;
    QTimer m_poll;
    bool m_seen = false;
    // Ticks with a modal dialog open since act was queued, added up over all dialogs and not
    // counted anew for each.
    int m_stuck = 0;
};

// As the operator types into the name field (selectFile leaves a focused field alone).
void typeName(QFileDialog *dialog, const QString &name)
{
    // The object name belongs to Qt's own widget file dialog, so a native platform dialog would
    // have no such field. QVERIFY returns from this helper only: the failure is recorded, but the
    // calling lambda goes on and still closes its dialog.
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(name);
}

// The handler that was in place before dropSizeHintNoise. initTestCase fills it in, and every
// message that is not dropped goes through it.
QtMessageHandler s_testLogger = nullptr;

// The headless platform complains about every dialog's size hints.
void dropSizeHintNoise(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The whole text must match, so a message that merely mentions size hints is still passed on.
    if (text != QLatin1String("This plugin does not support propagateSizeHints()"))
        s_testLogger(type, context, text);
}

} // namespace

class TestQtDialogs : public QObject {
    Q_OBJECT

private:
    QtDialogs m_dialogs;
    // Removed with its contents when the test object is destroyed. Files made by one data row are
    // still there for the next.
    QTemporaryDir m_dir;

    // The default name is a pattern, which must leave the dialog's name field empty; saveFile()
    // checks that. The filter gives two entries, index 0 for *.txt and index 1 for all files, and
    // the rows of saveFile_data() count on this order.
    Dialogs::FileRequest request(const QString &initialName = QStringLiteral("*.txt")) const
    {
        return { QStringLiteral("File di testo (*.txt)|*.txt|Tutti i file (*.*)|*.*"),
            QStringLiteral("Salva con nome"), m_dir.path(), initialName };
    }

private Q_SLOTS:
    void initTestCase()
    {
        s_testLogger = qInstallMessageHandler(dropSizeHintNoise);
        QVERIFY(m_dir.isValid());
        // messageWithoutTitleShowsTheApplicationName() expects exactly this name as the title.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Vocard"));
    }

    void nameFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QStringList>("patterns");
        // The input is a row of description|pattern pairs. `*.*` must come out as `*`, since for
        // Qt `*.*` matches only names that contain a dot.
        QTest::newRow("plain descriptions")
            << "Vocard|*.tel|Tutti i file|*.*"
            << QStringList { "Vocard (*.tel)", "Tutti i file (*)" } << QStringList { "*.tel", "*" };
        // A description that already ends in its pattern must not get it twice: "Text files
        // (*.txt)" stays as it is, while "All files (*.*)" has the pattern inside it rewritten to
        // "(*)".
        QTest::newRow("description shows its pattern")
            << "Text files (*.txt)|*.txt|All files (*.*)|*.*"
            << QStringList { "Text files (*.txt)", "All files (*)" }
            << QStringList { "*.txt", "*" };
        // Semicolons between patterns become the spaces Qt expects: `*.txt;*.log` gives `*.txt
        // *.log`, in the filter and in the pattern alike.
        QTest::newRow("several patterns")
            << "Testo|*.txt;*.log" << QStringList { "Testo (*.txt *.log)" }
            << QStringList { "*.txt *.log" };
        // With no description the bare pattern is the filter, without brackets around it.
        QTest::newRow("empty description")
            << "|*.tel" << QStringList { "*.tel" } << QStringList { "*.tel" };
        // Three fields make one pair and a leftover: "Altro" has no pattern after it, so one
        // filter comes out and not two.
        QTest::newRow("dangling description ignored")
            << "Vocard|*.tel|Altro" << QStringList { "Vocard (*.tel)" } << QStringList { "*.tel" };
        QTest::newRow("no filter") << "" << QStringList {} << QStringList {};
    }

    void nameFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, filters);
        QFETCH(QStringList, patterns);
        const QtDialogs::NameFilters result = QtDialogs::toNameFilters(filter);
        // The two lists run in parallel: the pattern at an index belongs to the filter at the same
        // index.
        QCOMPARE(result.filters, filters);
        QCOMPARE(result.patterns, patterns);
    }

    void defaultSuffix_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("added") << "/d/registro"
                               << "*.txt"
                               << "/d/registro.txt";
        QTest::newRow("first of several") << "/d/registro"
                                          << "*.txt *.log"
                                          << "/d/registro.txt";
        QTest::newRow("name has one") << "/d/registro.csv"
                                      << "*.txt"
                                      << "/d/registro.csv";
        // The dot must be looked for in the file name alone. Searching the whole path would find
        // the one in "d.x" and leave "registro" without its extension.
        QTest::newRow("dot in the folder only") << "/d.x/registro"
                                                << "*.tel"
                                                << "/d.x/registro.tel";
        // `*` names no extension, so there is nothing to add.
        QTest::newRow("all files") << "/d/registro"
                                   << "*"
                                   << "/d/registro";
        // An extension holding a wildcard cannot be written into a name, so the path stays as it
        // was rather than becoming "registro.t?l".
        QTest::newRow("wildcard extension") << "/d/registro"
                                            << "*.t?l"
                                            << "/d/registro";
        QTest::newRow("no filter") << "/d/registro"
                                   << ""
                                   << "/d/registro";
    }

    void defaultSuffix()
    {
        QFETCH(QString, path);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(QtDialogs::withDefaultSuffix(path, pattern), expected);
    }

    void messageBoxShowsIconTitleAndPlainText_data()
    {
        // The enums travel as int, which QFETCH and QCOMPARE handle without a registered metatype.
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("expected");
        QTest::newRow("exclamation")
            << int(Dialogs::Icon::Exclamation) << int(QMessageBox::Warning);
        QTest::newRow("question") << int(Dialogs::Icon::Question) << int(QMessageBox::Question);
        QTest::newRow("critical") << int(Dialogs::Icon::Critical) << int(QMessageBox::Critical);
        QTest::newRow("information")
            << int(Dialogs::Icon::Information) << int(QMessageBox::Information);
        QTest::newRow("none") << int(Dialogs::Icon::None) << int(QMessageBox::NoIcon);
    }

    void messageBoxShowsIconTitleAndPlainText()
    {
        QFETCH(int, icon);
        QFETCH(int, expected);
        QMessageBox::Icon shownIcon {};
        QString title, text;
        Qt::TextFormat format {};
        WhenShown<QMessageBox> watch([&](QMessageBox *box) {
            // Everything is read before the click, because the click ends the box's event loop.
            shownIcon = box->icon();
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            box->button(QMessageBox::Ok)->click();
        });
        // `<COM1>` would be open to being taken for a tag if the box were left to guess the
        // format, hence the check for Qt::PlainText. The CRLF must reach the box as a single LF.
        m_dialogs.message(QStringLiteral("Porta <COM1> occupata.\r\nRiprovare."),
            QStringLiteral("Errore"), Dialogs::Icon(icon));
        QVERIFY(!watch.missed);
        QCOMPARE(int(shownIcon), expected);
        QCOMPARE(title, QStringLiteral("Errore"));
        QCOMPARE(text, QStringLiteral("Porta <COM1> occupata.\nRiprovare."));
        QCOMPARE(format, Qt::PlainText);
    }

    void messageWithoutTitleShowsTheApplicationName()
    {
        QString title;
        WhenShown<QMessageBox> watch([&](QMessageBox *box) {
            title = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        });
        m_dialogs.message(QStringLiteral("Finito"), QString(), Dialogs::Icon::Information);
        QVERIFY(!watch.missed);
        QCOMPARE(title, QStringLiteral("Vocard"));
    }

    void askYesNo_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("expected");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
        // -1 is no button: it tells the test to press Escape, which has to count as No.
        QTest::newRow("escape") << -1 << false;
    }

    void askYesNo()
    {
        QFETCH(int, button);
        QFETCH(bool, expected);
        bool onlyYesNo = false;
        WhenShown<QMessageBox> watch([&](QMessageBox *box) {
            // Compared for equality, so an additional button such as Cancel fails as surely as a
            // missing one.
            onlyYesNo = box->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
            if (button < 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(QMessageBox::StandardButton(button))->click();
        });
        QCOMPARE(m_dialogs.askYesNo(QStringLiteral("Svuotare il registro?"),
                     QStringLiteral("Attenzione"), Dialogs::Icon::Question),
            expected);
        QVERIFY(!watch.missed);
        QVERIFY(onlyYesNo);
    }

    // One button per choice in order, Enter takes the default one, Escape and
    // the close button answer -1.
    void choose_data()
    {
        // A word stands for a key or for closing the box; a number is an index into choices,
        // counted from zero, so "2" presses "Annulla".
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        QTest::newRow("Enter takes the default") << QStringLiteral("enter") << 1;
        QTest::newRow("second button") << QStringLiteral("2") << 2;
        // Escape answers -1 and not 2, although "Annulla" is among the choices: the caller has to
        // treat both as a refusal.
        QTest::newRow("escape") << QStringLiteral("escape") << -1;
        QTest::newRow("closed") << QStringLiteral("close") << -1;
    }

    void choose()
    {
        QFETCH(QString, action);
        QFETCH(int, expected);
        const QStringList choices { QStringLiteral("Scarica e svuota"), QStringLiteral("Svuota"),
            QStringLiteral("Annulla") };
        QStringList texts;
        WhenShown<QMessageBox> watch([&](QMessageBox *box) {
            for (QAbstractButton *b : box->buttons())
                texts << b->text();
            if (action == QLatin1String("enter"))
                QTest::keyClick(box, Qt::Key_Return);
            else if (action == QLatin1String("escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (action == QLatin1String("close"))
                box->close();
            else
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == choices.at(action.toInt()))
                        b->click();
        });
        QCOMPARE(m_dialogs.choose(QStringLiteral("Svuotare il registro?"),
                     QStringLiteral("Attenzione"), Dialogs::Icon::Question, choices, 1),
            expected);
        QVERIFY(!watch.missed);
        // buttons() need not list the buttons in the order of choices, so both lists are sorted.
        // This checks that the texts are the same, not how they are placed.
        std::sort(texts.begin(), texts.end());
        QStringList sorted = choices;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(texts, sorted);
    }

    // The changes before an upload: a table of every row that scrolls, the
    // buttons in view below it, Enter taking the default choice.
    void chooseWithTable_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        QTest::newRow("Enter takes the default") << QStringLiteral("enter") << 0;
        QTest::newRow("second button") << QStringLiteral("1") << 1;
        QTest::newRow("escape") << QStringLiteral("escape") << -1;
    }

    void chooseWithTable()
    {
        QFETCH(QString, action);
        QFETCH(int, expected);
        Dialogs::Table table { { QStringLiteral("Entry"), QStringLiteral("List"),
                                   QStringLiteral("Numbers added"),
                                   QStringLiteral("Numbers removed") },
            {} };
        // Sixty rows are meant to be more than the grid can show at once, so the checks on
        // scrolling and on the dialog's height have something to prove.
        for (int u = 1; u <= 60; ++u)
            table.rows.append(
                { QStringLiteral("User %1 (Rossi)").arg(u), QStringLiteral("prefixes"),
                    QStringLiteral("0039 0049 0044 0033 0034 0041"), QStringLiteral("00") });
        const QStringList choices { QStringLiteral("Upload"), QStringLiteral("Cancel") };
        int rows = 0;
        bool scrolls = false, fits = false;
        QString defaultButton;
        WhenShown<QDialog> watch([&](QDialog *dialog) {
            // If no table has this object name, rows stays 0 and scrolls stays false, and the
            // checks after the call fail instead of a null pointer being used here.
            auto *grid = dialog->findChild<QTableWidget *>(QStringLiteral("ChoiceTable"));
            if (grid) {
                rows = grid->rowCount();
                // A scroll bar's maximum above zero means that the rows do not all fit in the
                // view.
                scrolls = grid->verticalScrollBar()->maximum() > 0;
            }
            const QRect screen = dialog->screen()->availableGeometry();
            // The frame is measured, title bar included, against the screen area left free by
            // panels: a taller dialog could push its buttons out of view.
            fits = dialog->frameGeometry().height() <= screen.height();
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->isDefault())
                    defaultButton = b->text();
            if (action == QLatin1String("enter"))
                QTest::keyClick(dialog, Qt::Key_Return);
            else if (action == QLatin1String("escape"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                for (QPushButton *b : dialog->findChildren<QPushButton *>())
                    if (b->text() == choices.at(action.toInt()))
                        b->click();
        });
        QCOMPARE(m_dialogs.chooseWithTable(QStringLiteral("Changes against the last upload:"),
                     table, QStringLiteral("Upload these rights?"), QStringLiteral("Rights upload"),
                     Dialogs::Icon::Question, choices, 0),
            expected);
        QVERIFY(!watch.missed);
        QCOMPARE(rows, 60);
        QVERIFY(scrolls);
        QVERIFY(fits);
        QCOMPARE(defaultButton, QStringLiteral("Upload"));
    }

    void inputBox_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed") << true << "0039"
                               << "0039";
        // A null QString means "do not touch the field", so the initial 112 comes back. The next
        // row passes "", which is empty but not null, and so really clears the field.
        QTest::newRow("default kept") << true << QString() << "112";
        QTest::newRow("cleared") << true << ""
                                 << "";
        // Cancelling gives an empty answer even after typing, the same as accepting a cleared
        // field. QCOMPARE takes null and empty strings as equal, so this row does not tell which
        // of the two comes back.
        QTest::newRow("cancel") << false << "0039"
                                << "";
    }

    void inputBox()
    {
        QFETCH(bool, accept);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QString prompt, title, initial;
        WhenShown<QInputDialog> watch([&](QInputDialog *dialog) {
            prompt = dialog->labelText();
            title = dialog->windowTitle();
            initial = dialog->textValue();
            if (!typed.isNull())
                dialog->setTextValue(typed);
            accept ? dialog->accept() : dialog->reject();
        });
        const QString answer
            = m_dialogs.inputBox(QStringLiteral("1° Prefisso per \"CHIUNQUE\"\r\nPremere Annulla"),
                QStringLiteral("Numero"), QStringLiteral("112"));
        QVERIFY(!watch.missed);
        QCOMPARE(answer, expected);
        QCOMPARE(prompt, QStringLiteral("1° Prefisso per \"CHIUNQUE\"\nPremere Annulla"));
        QCOMPARE(title, QStringLiteral("Numero"));
        QCOMPARE(initial, QStringLiteral("112"));
    }

    // The save dialog opens in the folder on the first filter with an empty name
    // field, adds that filter's extension and never asks before overwriting.
    void saveFile_data()
    {
        QTest::addColumn<QString>("typed");
        // An index into the dialog's name filters as request() gives them: 0 is *.txt, 1 is all
        // files.
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extension added") << "registro" << 0 << "registro.txt";
        QTest::newRow("own extension kept") << "registro.csv" << 0 << "registro.csv";
        QTest::newRow("all files: as typed") << "registro" << 1 << "registro";
        // An overwrite question would be a second modal dialog raised from within accept(). Nobody
        // answers it, so the watcher would reject it after two seconds and set `missed`.
        QTest::newRow("existing file, no question") << "vecchio.txt" << 0 << "vecchio.txt";
    }

    void saveFile()
    {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, expected);
        // Made anew for every row; WriteOnly empties a file left by the row before, so opening
        // works whether it exists or not.
        QFile old(m_dir.filePath(QStringLiteral("vecchio.txt")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();

        QString folder, nameField, selectedFilter, title;
        WhenShown<QFileDialog> watch([&](QFileDialog *dialog) {
            // The opening state is copied first, since the lines below change the filter and the
            // name field. Read later, selectedFilter would show the row's own choice and not the
            // one the dialog started with.
            folder = dialog->directory().absolutePath();
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                nameField = edit->text();
            selectedFilter = dialog->selectedNameFilter();
            title = dialog->windowTitle();
            dialog->selectNameFilter(dialog->nameFilters().at(filter));
            typeName(dialog, typed);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the cast gets past the access rule and QFileDialog's version still runs.
            static_cast<QDialog *>(dialog)->accept(); // the dialog's own checks run
        });
        const std::optional<QString> path = m_dialogs.saveFile(request());
        QVERIFY(!watch.missed);
        QCOMPARE(folder, QDir(m_dir.path()).absolutePath());
        QCOMPARE(nameField, QString());
        QCOMPARE(selectedFilter, QStringLiteral("File di testo (*.txt)"));
        QCOMPARE(title, QStringLiteral("Salva con nome"));
        // Must come before the dereference below: a cancelled dialog yields no value at all.
        QVERIFY(path);
        QCOMPARE(*path, QDir(m_dir.path()).filePath(expected));
    }

    void saveFileCancelled()
    {
        WhenShown<QFileDialog> watch([](QFileDialog *dialog) { dialog->reject(); });
        QVERIFY(!m_dialogs.saveFile(request()));
        QVERIFY(!watch.missed);
    }

    // A name that is not a pattern goes into the name field; a file that does not
    // exist is still handed back to the caller.
    void openFileHandsBackAMissingFile()
    {
        QString nameField;
        bool openMode = false;
        WhenShown<QFileDialog> watch([&](QFileDialog *dialog) {
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                nameField = edit->text();
            openMode = dialog->acceptMode() == QFileDialog::AcceptOpen;
            // No test creates this file. A dialog insisting on an existing one would put up a
            // warning and stay open, which the watcher would report through `missed`.
            typeName(dialog, QStringLiteral("mancante.tel"));
            static_cast<QDialog *>(dialog)->accept(); // the dialog's own checks run
        });
        const std::optional<QString> path
            = m_dialogs.openFile({ QStringLiteral("Vocard (*.tel)|*.tel"), QStringLiteral("Apri"),
                m_dir.path(), QStringLiteral("diritti.tel") });
        QVERIFY(!watch.missed);
        QVERIFY(openMode);
        // The proposed name as it stood before typeName() replaced it; unlike `*.txt` in
        // request(), it holds no wildcard and so is shown.
        QCOMPARE(nameField, QStringLiteral("diritti.tel"));
        QVERIFY(path);
        QCOMPARE(*path, QDir(m_dir.path()).filePath(QStringLiteral("mancante.tel")));
    }

    void openFileCancelled()
    {
        WhenShown<QFileDialog> watch([](QFileDialog *dialog) { dialog->reject(); });
        QVERIFY(!m_dialogs.openFile(request()));
        QVERIFY(!watch.missed);
    }
};

// Runs initTestCase() first and then each test slot, once per row of its _data function where
// there is one. The moc file has to be included below because the Q_OBJECT class is defined in
// this .cpp and not in a header.
QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
