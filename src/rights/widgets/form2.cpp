/*
 * Runs the emergency-number dialog as a thin layer over m_choices, which holds the items, the
 * selection and the answer. prepara loads a text into it, the handlers pass the operator's picks
 * and typing on to it, and sync then copies the result back to the controls. Callers read SS once
 * exec has returned.
 */
#include "form2.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

// Frame1 has to stay declared before the controls inside it: members are initialised in
// declaration order, and those controls take it as their parent. Qt deletes them together with the
// dialog.
Form2::Form2(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
    , Frame1(new QGroupBox(this))
    , ListEmergenza(new QComboBox(Frame1))
    , Command1(new QPushButton(QStringLiteral("OK"), Frame1))
    , EtiPersonal(new QLabel(QStringLiteral("Personal."), Frame1))
    , NumPersonal(new QLineEdit(QStringLiteral("112"), Frame1))
    , Command2(new QPushButton(this))
{
    setObjectName(QStringLiteral("Form2"));
    Frame1->setObjectName(QStringLiteral("Frame1"));
    ListEmergenza->setObjectName(QStringLiteral("ListEmergenza"));
    Command1->setObjectName(QStringLiteral("Command1"));
    EtiPersonal->setObjectName(QStringLiteral("EtiPersonal"));
    NumPersonal->setObjectName(QStringLiteral("NumPersonal"));
    Command2->setObjectName(QStringLiteral("Command2"));

    setWindowTitle(QStringLiteral(" Emergenza - Emergency"));
    setFixedSize(340, 105);
    Frame1->setGeometry(8, 8, 321, 89);
    ListEmergenza->setGeometry(16, 24, 209, 21);
    Command1->setGeometry(248, 24, 57, 25);
    EtiPersonal->setGeometry(16, 56, 121, 25);
    NumPersonal->setGeometry(144, 56, 81, 19);
    // Only there for Esc; it lies below the dialog's visible area.
    Command2->setGeometry(24, 304, 145, 49);

    NumPersonal->setMaxLength(5);
    EtiPersonal->hide();
    NumPersonal->hide();

    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    Command2->setAutoDefault(false);

    connect(ListEmergenza, &QComboBox::currentIndexChanged, this, &Form2::ListEmergenzaClick);
    connect(NumPersonal, &QLineEdit::textChanged, this, &Form2::NumPersonalChange);
    connect(Command1, &QPushButton::clicked, this, &Form2::Command1Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void Form2::prepara(const QString &S)
{
    m_choices.Carica(S);
    {
        // Without the blocker setText could fire NumPersonalChange and hand the text to m_choices
        // again, as if the operator had typed it.
        const QSignalBlocker blocker(NumPersonal);
        NumPersonal->setText(S);
    }
    sync();
}

void Form2::Carica(const QString &S)
{
    prepara(S);
    ListEmergenza->setFocus();
    exec();
}

QString Form2::run(QWidget *parent, const QString &current)
{
    Form2 dialog(parent);
    dialog.Carica(current);
    return dialog.SS();
}

void Form2::ListEmergenzaClick(int index)
{
    m_choices.select(index);
    sync();
}

void Form2::NumPersonalChange(const QString &text)
{
    m_choices.setPersonalText(text);
    sync();
}

void Form2::Command1Click()
{
    // Comes before the dialog closes, because the caller reads SS as soon as exec returns; a
    // cancel goes through reject and skips this step.
    m_choices.accept();
    accept();
}

void Form2::sync()
{
    {
        // clear, addItem and setCurrentIndex can emit currentIndexChanged, which would lead back
        // through ListEmergenzaClick into sync.
        const QSignalBlocker blocker(ListEmergenza);
        const auto &items = m_choices.items();
        if (ListEmergenza->count() != items.size()) {
            ListEmergenza->clear();
            for (const auto &item : items)
                ListEmergenza->addItem(item.text, item.data);
        } else {
            for (int i = 0; i < items.size(); ++i) {
                ListEmergenza->setItemText(i, items[i].text);
                ListEmergenza->setItemData(i, items[i].data);
            }
        }
        ListEmergenza->setCurrentIndex(m_choices.selected());
    }
    // The text of NumPersonal is not rewritten here, so the caret stays put while the operator
    // types.
    const bool personal = m_choices.personalVisible();
    EtiPersonal->setVisible(personal);
    NumPersonal->setVisible(personal);
}
