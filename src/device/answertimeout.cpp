#include "answertimeout.h"

#include "base/texthelpers.h"

#include <QPointer>

AnswerTimeout::AnswerTimeout(Dialogs &dialogs, std::function<QString()> ErrCod, QObject *parent)
    : QObject(parent)
    , m_dialogs(dialogs)
    , m_errCod(std::move(ErrCod))
{
    m_timer.setInterval(1500);
    connect(&m_timer, &QTimer::timeout, this, &AnswerTimeout::onTick);
}

void AnswerTimeout::onTick()
{
    m_annullato = true;
    // The box runs its own event loop: a command restarted from there must not
    // stack a second box on this one.
    m_timer.stop();
    if (m_showing)
        return;
    m_showing = true;
    const QPointer<AnswerTimeout> self(this);
    m_dialogs.message(FormattaStringa(m_errCod ? m_errCod() : QString(), 55),
        QStringLiteral("Errore"), Dialogs::Icon::Critical);
    if (!self)
        return; // the window closed while the box was open
    m_showing = false;
    m_timer.stop();
    Q_EMIT expired();
}
