#pragma once

#include "base/dialogs.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

// Timer3, the answer timeout armed around every command block, with the cancel
// flag Annullato that the waiting loops of the device operations watch.
//
// On expiry: Annullato becomes true, the ErrCod message is shown (wrapped at 55,
// critical icon, OK, title "Errore"), and once the box is closed expired() is
// emitted so the owner stops its other timers. The timer is stopped before the box
// opens, so one expiry shows one box however long the box stays open.
class AnswerTimeout : public QObject {
    Q_OBJECT
public:
    // ErrCod is asked for at each expiry, so a language change is always followed.
    AnswerTimeout(Dialogs &dialogs, std::function<QString()> ErrCod, QObject *parent = nullptr);

    void setInterval(int ms) { m_timer.setInterval(ms); }
    int interval() const { return m_timer.interval(); }

    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    bool isActive() const { return m_timer.isActive(); }

    bool Annullato() const { return m_annullato; }
    void clearAnnullato() { m_annullato = false; }

Q_SIGNALS:
    // The timeout message was shown and closed; stop Timer1 and Timer2.
    void expired();

private:
    void onTick();

    Dialogs &m_dialogs;
    std::function<QString()> m_errCod;
    QTimer m_timer;
    bool m_annullato = false;
    bool m_showing = false;
};
