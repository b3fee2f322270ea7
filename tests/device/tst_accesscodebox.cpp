/*
 * Drives an AccessCodeBox through a real line edit and label and checks what it leaves behind: the
 * text, the length shown in brackets and the number of beeps. A key press or setText changes the
 * line edit, the box corrects the text and updates the label, and a correction that shortens the
 * text makes the rule run again. Every test gets a new window and a fresh beep count, so none
 * depends on another.
 */
#include "device/widgets/accesscodebox.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

class TestAccessCodeBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void defaultCodeFromStartUp();
    void eighthCharacterRemoved();
    void letterAtEndRemoved();
    void letterInsideKept();
    void deletingLastCharacterBeeps();
    void pastedLongTextCutToSeven();

private:
    QWidget *m_window = nullptr;
    QLineEdit *m_edit = nullptr;
    QLabel *m_label = nullptr;
    ScriptedDialogs m_dialogs;
    AccessCodeBox *m_box = nullptr;
};

void TestAccessCodeBox::init()
{
    m_dialogs = ScriptedDialogs();
    m_window = new QWidget;
    m_edit = new QLineEdit(m_window);
    m_label = new QLabel(QStringLiteral("-"), m_window);
    m_box = new AccessCodeBox(m_edit, m_label, m_dialogs, m_window);
}

void TestAccessCodeBox::cleanup()
{
    // The edit and the label are children of the window and go with it.
    delete m_window;
}

void TestAccessCodeBox::defaultCodeFromStartUp()
{
    QCOMPARE(m_edit->echoMode(), QLineEdit::Password);
    QCOMPARE(m_label->text(), QStringLiteral("-"));
    m_edit->setText(QStringLiteral("0000"));
    QCOMPARE(m_label->text(), QStringLiteral("[4]"));
    QCOMPARE(m_box->code(), QStringLiteral("0000"));
    QCOMPARE(m_dialogs.beeps, 0);
}

void TestAccessCodeBox::eighthCharacterRemoved()
{
    m_edit->setFocus();
    QTest::keyClicks(m_edit, QStringLiteral("12345678"));
    QCOMPARE(m_box->code(), QStringLiteral("1234567"));
    // The rule alone labels eight characters "[8]"; the second run, on the shortened text, leaves
    // "[7]".
    QCOMPARE(m_label->text(), QStringLiteral("[7]"));
    QCOMPARE(m_dialogs.beeps, 1);
}

void TestAccessCodeBox::letterAtEndRemoved()
{
    QTest::keyClicks(m_edit, QStringLiteral("12a"));
    QCOMPARE(m_box->code(), QStringLiteral("12"));
    QCOMPARE(m_label->text(), QStringLiteral("[2]"));
    QCOMPARE(m_dialogs.beeps, 1);
}

void TestAccessCodeBox::letterInsideKept()
{
    QTest::keyClicks(m_edit, QStringLiteral("124"));
    m_edit->setCursorPosition(2);
    QTest::keyClicks(m_edit, QStringLiteral("x"));
    // Only the end of the text is judged: "12x4" ends in 4, so the x stays and nothing beeps.
    QCOMPARE(m_box->code(), QStringLiteral("12x4"));
    QCOMPARE(m_label->text(), QStringLiteral("[4]"));
    QCOMPARE(m_dialogs.beeps, 0);
}

void TestAccessCodeBox::deletingLastCharacterBeeps()
{
    QTest::keyClicks(m_edit, QStringLiteral("7"));
    QTest::keyClick(m_edit, Qt::Key_Backspace);
    // An empty text beeps too, although nothing is left to remove.
    QCOMPARE(m_box->code(), QString());
    QCOMPARE(m_label->text(), QStringLiteral("[0]"));
    QCOMPARE(m_dialogs.beeps, 1);
}

void TestAccessCodeBox::pastedLongTextCutToSeven()
{
    // Each run drops one character and runs again for the shorter text.
    m_edit->setText(QStringLiteral("1234567890"));
    QCOMPARE(m_box->code(), QStringLiteral("1234567"));
    QCOMPARE(m_label->text(), QStringLiteral("[7]"));
    // Ten characters need three removals, 10 to 9 to 8 to 7, with one beep each.
    QCOMPARE(m_dialogs.beeps, 3);
}

QTEST_MAIN(TestAccessCodeBox)
#include "tst_accesscodebox.moc"
