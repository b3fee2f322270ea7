#include "accesscodebox.h"

#include "device/chiave.h"

#include <QLabel>
#include <QLineEdit>

AccessCodeBox::AccessCodeBox(QLineEdit *TextPass, QLabel *LungPa, Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_edit(TextPass)
    , m_length(LungPa)
    , m_dialogs(dialogs)
{
    m_edit->setEchoMode(QLineEdit::Password);
    connect(m_edit, &QLineEdit::textChanged, this, &AccessCodeBox::onTextChanged);
}

QString AccessCodeBox::code() const
{
    return m_edit ? m_edit->text() : QString();
}

void AccessCodeBox::onTextChanged(const QString &text)
{
    const TextPassChange change = TextPassChanged(text);
    if (m_length)
        m_length->setText(change.lengthLabel);
    // setText() raises textChanged again when it changes the text, and this handler
    // then runs for the shortened text before setText() returns.
    if (change.text != text && m_edit)
        m_edit->setText(change.text);
    if (change.beep)
        m_dialogs.beep();
}
