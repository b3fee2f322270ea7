#pragma once

#include "device/commandexchange.h"
#include "record/checkbyte.h"

#include <QByteArray>
#include <QTimer>

class RightsTables;

// Sends the device image of every rights entry, 17-byte frame after frame, each
// until the device takes it with 170. Driven by the receive events of MSComm2, by
// the resend timer (Timer2: the outstanding frame again every second), by the
// answer timeout and by a give-up timer that ends an upload which has moved no
// further for a while.
//
// One frame is outstanding at a time. The images are built once, when the upload
// starts, and sent as they were then, whatever is edited meanwhile.
class RightsUpload : public CommandExchange {
    Q_OBJECT
public:
    enum class State {
        Idle,
        WaitingGoAhead, // command block sent; any byte starts frame 0 of entry 0
        FrameOutstanding, // a frame sent: 170 takes it, anything else sends it again
    };

    static constexpr int FrameData = 16;

    RightsUpload(
        DeviceLink &link, RightsTables &tables, const Stringhe &texts, QObject *parent = nullptr);

    QString name() const override;

    // How often an unacknowledged frame goes again (ms).
    void setResendInterval(int ms) { m_resend.setInterval(ms); }
    // How long the upload may go without moving to the next frame before it gives
    // up (ms). Replies that do not move it (refusals, stray bytes) do not count.
    void setGiveUpAfter(int ms) { m_giveUp.setInterval(ms); }
    int giveUpAfter() const { return m_giveUp.interval(); }

    // Starts the upload with the access code `code`. Refuses rights that would give
    // a wrong image (BadRights, nothing sent). False when the upload ended at once;
    // finished() has then been emitted.
    bool start(const QString &code);

    State state() const { return m_state; }
    int VoceInvio() const { return m_voce; }
    int PosInvio() const { return m_pos; }
    bool BloccoInviato() const { return m_bloccoInviato; }

    // The images of the entries 0..NumVoci-1 as this start sends them, 512 bytes
    // each (all of them reached the device when it finished with Success).
    const QByteArray &images() const { return m_images; }
    // The frame at (voce, pos) of those images: 16 bytes and their exclusive OR.
    QByteArray frame(int voce, int pos) const;

    // Tests step the clock: the timer named runs out now. False when it is not running.
    enum class TimerForTest { Resend, GiveUp };
    bool fireTimerForTest(TimerForTest which);

private:
    void onReply(quint8 reply) override;
    void onAnswerTimeout() override;
    void endOwn() override;
    void onResend();
    void onGiveUp();
    QString badRightsMessage() const;

    RightsTables &m_tables;
    QTimer m_resend; // Timer2
    QTimer m_giveUp;

    State m_state = State::Idle;
    QByteArray m_images; // numVoci × 512, built at the start
    int m_numVoci = 0;
    int m_voce = 0; // VoceInvio
    int m_pos = 0; // PosInvio
    bool m_bloccoInviato = false;
    bool m_progressShown = false;
};
