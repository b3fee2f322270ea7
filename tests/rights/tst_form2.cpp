/*
 * Drives the real emergency number dialog with simulated keys, clicks and list changes, and checks
 * what SS returns afterwards. Most of the work goes through runDialog: it queues a script, calls
 * Carica, which blocks while the dialog is open, and reads the answer once the dialog has closed.
 * The script must therefore end by closing the dialog, through OK, Enter, Esc or the close box.
 * The layout test alone looks at a dialog that was never shown.
 */
#include "rights/widgets/form2.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace {

// Plain pointers to the dialog's own children: they are valid only while the Form2 they were taken
// from exists.
struct Controls {
    QComboBox *list;
    QLabel *label;
    QLineEdit *personal;
    QPushButton *ok;
    QPushButton *cancel;
};

// Looks the children up by object name, so renaming one in the dialog yields a null pointer here.
// The layout test checks all five for null; the scripts use them unchecked.
Controls controlsOf(Form2 &d)
{
    return { d.findChild<QComboBox *>(QStringLiteral("ListEmergenza")),
        d.findChild<QLabel *>(QStringLiteral("EtiPersonal")),
        d.findChild<QLineEdit *>(QStringLiteral("NumPersonal")),
        d.findChild<QPushButton *>(QStringLiteral("Command1")),
        d.findChild<QPushButton *>(QStringLiteral("Command2")) };
}

// Runs Carica(current) with `act` playing the operator once the dialog is up.
// A dialog the script leaves open is closed after a few seconds, and reported.
QString runDialog(const QString &current, const std::function<void(Form2 &, Controls)> &act,
    bool *actRan = nullptr)
{
    // The timers below use the dialog as their context object, so a timer still pending when this
    // function returns dies with the dialog and never touches the local variables it captured by
    // reference.
    Form2 dialog;
    bool ran = false;
    bool leftOpen = false;
    // Must be queued before Carica, because Carica does not return until the dialog closes. The
    // zero delay makes the script run as soon as the dialog's event loop starts.
    QTimer::singleShot(0, &dialog, [&] {
        ran = true;
        act(dialog, controlsOf(dialog));
    });
    // A QVERIFY or QCOMPARE that fails inside the script returns from the script only, leaving the
    // dialog open. Without this timer the test would then hang in Carica.
    QTimer::singleShot(5000, &dialog, [&] {
        leftOpen = dialog.isVisible();
        dialog.reject();
    });
    dialog.Carica(current);
    // True only if the script ran and closed the dialog by itself; a dialog that had to be
    // rejected by the timer gives false.
    if (actRan)
        *actRan = ran && !leftOpen;
    return dialog.SS();
}

} // namespace

class TestForm2 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout();
    void defaultFreeNumberWithEnter();
    void personalNumberShownForOthers();
    void escKeepsTheNumberPassedIn();
    void choosingARegion();
    void typingAPersonalNumber();
    void emptyCurrentText();
    void numberBeyondSixteenBitsKeptByEnter();
};

void TestForm2::layout()
{
    Form2 d;
    const Controls c = controlsOf(d);
    QVERIFY(c.list && c.label && c.personal && c.ok && c.cancel);
    QCOMPARE(d.windowTitle(), QStringLiteral(" Emergenza - Emergency"));
    QCOMPARE(c.ok->text(), QStringLiteral("OK"));
    QVERIFY(c.ok->isDefault());
    QCOMPARE(c.label->text(), QStringLiteral("Personal."));
    QCOMPARE(c.personal->text(), QStringLiteral("112"));
    QCOMPARE(c.personal->maxLength(), 5);
    // The dialog has not been shown, so isVisible would be false for every child. isHidden tells
    // whether the widget itself was hidden explicitly.
    QVERIFY(c.label->isHidden());
    QVERIFY(c.personal->isHidden());
    QVERIFY(c.cancel->geometry().top() >= d.height()); // out of sight
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(d.minimumSize(), d.maximumSize());
}

void TestForm2::defaultFreeNumberWithEnter()
{
    bool ok = false;
    const QString ss = runDialog(
        QStringLiteral("11"),
        [](Form2 &d, Controls c) {
            // These checks need the dialog on screen, which is why they sit in the script and not
            // after runDialog.
            QVERIFY(d.isModal());
            QCOMPARE(c.list->count(), 4);
            QCOMPARE(c.list->currentIndex(), 0);
            QCOMPARE(c.list->currentText(), QStringLiteral("11x - Europa"));
            QVERIFY(!c.personal->isVisible());
            QVERIFY(!c.label->isVisible());
            // The key goes to the list and not to the button, so this also shows that Enter
            // confirms while the list has the focus.
            QTest::keyClick(c.list, Qt::Key_Return);
        },
        &ok);
    QVERIFY(ok);
    QCOMPARE(ss, QStringLiteral("11"));
}

void TestForm2::personalNumberShownForOthers()
{
    bool ok = false;
    const QString ss = runDialog(
        QStringLiteral("112"),
        [](Form2 &, Controls c) {
            QCOMPARE(c.list->currentIndex(), 3);
            QCOMPARE(c.list->currentText(), QStringLiteral("Personal. (112)"));
            QCOMPARE(c.list->itemData(3).toInt(), 112);
            QVERIFY(c.personal->isVisible());
            QVERIFY(c.label->isVisible());
            QCOMPARE(c.personal->text(), QStringLiteral("112"));
            c.ok->click();
        },
        &ok);
    QVERIFY(ok);
    QCOMPARE(ss, QStringLiteral("112"));

    const QString fromHash = runDialog(
        QStringLiteral("#31"),
        [](Form2 &, Controls c) {
            // The item shows the text unchanged, but Enter converts it to a number, and #31 is
            // none, hence the answer 0.
            QCOMPARE(c.list->currentText(), QStringLiteral("Personal. (#31)"));
            QTest::keyClick(c.list, Qt::Key_Return);
        },
        &ok);
    QVERIFY(ok);
    QCOMPARE(fromHash, QStringLiteral("0"));
}

void TestForm2::escKeepsTheNumberPassedIn()
{
    bool ok = false;
    const QString ss = runDialog(
        QStringLiteral("0911"),
        [](Form2 &, Controls c) {
            QCOMPARE(c.list->currentText(), QStringLiteral("911 - USA"));
            // The choice is moved to 999 first, so that Esc has something to discard. The leading
            // zero in the result shows that the text was not converted either: an accepted 911
            // would come back without it.
            c.list->setCurrentIndex(2);
            QTest::keyClick(c.list, Qt::Key_Escape);
        },
        &ok);
    QVERIFY(ok);
    QCOMPARE(ss, QStringLiteral("0911"));

    const QString closed = runDialog(
        QStringLiteral("999"),
        [](Form2 &d, Controls) {
            d.close(); // the window's close box
        },
        &ok);
    QVERIFY(ok);
    QCOMPARE(closed, QStringLiteral("999"));
}

void TestForm2::choosingARegion()
{
    bool ok = false;
    const QString ss = runDialog(
        QStringLiteral("112"),
        [](Form2 &, Controls c) {
            c.list->setCurrentIndex(1);
            // The field was visible for 112, so choosing a region has to hide it again.
            QVERIFY(!c.personal->isVisible());
            QTest::keyClick(c.list, Qt::Key_Return);
        },
        &ok);
    QVERIFY(ok);
    QCOMPARE(ss, QStringLiteral("911"));
}

void TestForm2::typingAPersonalNumber()
{
    bool ok = false;
    const QString ss = runDialog(
        QStringLiteral("112"),
        [](Form2 &, Controls c) {
            c.personal->selectAll();
            // The selection is replaced by the first key, so the field holds 0118 and not 1120118.
            QTest::keyClicks(c.personal, QStringLiteral("0118"));
            QCOMPARE(c.list->currentIndex(), 3);
            QCOMPARE(c.list->currentText(), QStringLiteral("Personal. (0118)"));
            // The field takes five characters: the first 9 completes 01189 and the second is
            // dropped. Enter then answers 1189, without the leading zero.
            QTest::keyClicks(c.personal, QStringLiteral("99")); // the sixth is refused
            QCOMPARE(c.personal->text(), QStringLiteral("01189"));
            QTest::keyClick(c.personal, Qt::Key_Return);
        },
        &ok);
    QVERIFY(ok);
    QCOMPARE(ss, QStringLiteral("1189"));

    // Typing selects the personal item even when a region was chosen.
    const QString typed = runDialog(
        QStringLiteral("112"),
        [](Form2 &, Controls c) {
            // Backspace leaves 11, the number of the first region, for a moment; the list must
            // still end on the personal item once the 8 makes it 118.
            QTest::keyClick(c.personal, Qt::Key_Backspace);
            QTest::keyClick(c.personal, Qt::Key_8);
            QCOMPARE(c.list->currentText(), QStringLiteral("Personal. (118)"));
            c.list->setCurrentIndex(0);
            QVERIFY(!c.personal->isVisible());
            // Going to a region and back must not lose what was typed: the field still holds 118,
            // and that is what Enter returns.
            c.list->setCurrentIndex(3);
            QCOMPARE(c.personal->text(), QStringLiteral("118"));
            QTest::keyClick(c.list, Qt::Key_Return);
        },
        &ok);
    QVERIFY(ok);
    QCOMPARE(typed, QStringLiteral("118"));
}

void TestForm2::emptyCurrentText()
{
    bool ok = false;
    const QString ss = runDialog(
        QString(),
        [](Form2 &, Controls c) {
            QCOMPARE(c.list->currentText(), QStringLiteral("Personal. ()"));
            QVERIFY(c.personal->isVisible());
            QVERIFY(c.personal->text().isEmpty());
            QTest::keyClick(c.list, Qt::Key_Return);
        },
        &ok);
    QVERIFY(ok);
    QCOMPARE(ss, QStringLiteral("0"));
}

void TestForm2::numberBeyondSixteenBitsKeptByEnter()
{
    // 40000 is above 32767, the signed 16-bit maximum, and 99999 is above 65535, the unsigned one.
    // Both have five digits, so they still fit the field's maximum length.
    for (const QString &current : { QStringLiteral("40000"), QStringLiteral("99999") }) {
        // Declared inside the loop so that each run starts from false and cannot inherit the
        // success of the one before.
        bool ok = false;
        const QString ss = runDialog(
            current,
            [current](Form2 &, Controls c) {
                QCOMPARE(c.list->currentIndex(), 3);
                QCOMPARE(c.personal->text(), current);
                QTest::keyClick(c.list, Qt::Key_Return);
            },
            &ok);
        QVERIFY(ok);
        QCOMPARE(ss, current);
    }
}

// Widgets need a full QApplication, which this macro creates before running the slots.
QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
