#include "devcontrols.h"

#include "tools/lang/genclassi.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The text boxes may be single- or multi-line; line breaks are CR LF here, as
// the word wrap expects, and LF in the controls.
QString textOf(const QWidget *w)
{
    QString text;
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        text = plain->toPlainText();
    else if (auto *rich = qobject_cast<const QTextEdit *>(w))
        text = rich->toPlainText();
    else if (auto *line = qobject_cast<const QLineEdit *>(w))
        text = line->text();
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void setTextOf(QWidget *w, QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->setPlainText(text);
    else if (auto *rich = qobject_cast<QTextEdit *>(w))
        rich->setPlainText(text);
    else if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setText(text);
}

template<typename Slot> void onTextChanged(QWidget *w, QObject *context, Slot slot)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        QObject::connect(plain, &QPlainTextEdit::textChanged, context, slot);
    else if (auto *rich = qobject_cast<QTextEdit *>(w))
        QObject::connect(rich, &QTextEdit::textChanged, context, slot);
    else if (auto *line = qobject_cast<QLineEdit *>(w))
        QObject::connect(line, &QLineEdit::textChanged, context, slot);
}

} // namespace

DevControlsBinder::DevControlsBinder(
    QWidget *form, Dialogs &dialogs, const QString &devFolder, QObject *parent)
    : QObject(parent)
    , m_dialogs(dialogs)
    , m_devFolder(devFolder.isEmpty() ? devLanguagesFolder() : devFolder)
{
    if (!form)
        return;
    m_text2 = form->findChild<QWidget *>(QStringLiteral("Text2"));
    m_text3 = form->findChild<QWidget *>(QStringLiteral("Text3"));
    m_output = form->findChild<QWidget *>(QStringLiteral("TextHexCod"));
    if (auto *button = form->findChild<QAbstractButton *>(QStringLiteral("Command1")))
        connect(button, &QAbstractButton::clicked, this, &DevControlsBinder::generate);
    if (m_text2)
        onTextChanged(m_text2, this, [this] { updateWrapTest(); });
}

void DevControlsBinder::generate()
{
    GenClassiIn(m_devFolder, m_dialogs);
}

void DevControlsBinder::updateWrapTest()
{
    if (!m_text2 || !m_output)
        return;
    setTextOf(m_output, wrapTestOutput(textOf(m_text2), m_text3 ? textOf(m_text3) : QString()));
}
