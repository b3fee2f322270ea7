#pragma once

#include "device/checkbyte.h"
#include "device/operationfeedback.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class DeviceLink;
class RightsTables;
class Stringhe;

// InvNum: sends the device image of every rights entry, 17-byte frame after frame,
// each until the device takes it with 170. Driven by the receive events of MSComm2,
// by Timer2 (resend of the outstanding frame every second) and by a give-up timer
// that ends an upload which has heard nothing from the device for a while.
//
// One frame is outstanding at a time. The images are built once, when the upload
// starts, and sent as they were then, whatever is edited meanwhile.
class RightsUpload : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,
        WaitingGoAhead, // command block sent; any byte starts frame 0 of entry 0
        FrameOutstanding, // a frame sent: 170 takes it, anything else sends it again
    };

    static constexpr quint8 Accept = DeviceReply::Accept;
    static constexpr int FrameData = 16;

    RightsUpload(DeviceLink &link, RightsTables &tables, const Stringhe &texts,
        OperationFeedback &feedback, QObject *parent = nullptr);

    // How long the upload waits without any byte from the device before it gives
    // up (ms); 10 s by default.
    void setGiveUpAfter(int ms) { m_giveUp.setInterval(ms); }
    int giveUpAfter() const { return m_giveUp.interval(); }

    // The InvNum click. Refuses, with a message and nothing sent, rights that would
    // give a wrong image. False when the upload did not start; finished() is
    // emitted in every case, before this returns when the upload did not start.
    bool InvNum(const QString &code);

    State state() const { return m_state; }
    bool isRunning() const { return m_state != State::Idle; }
    int VoceInvio() const { return m_voce; }
    int PosInvio() const { return m_pos; }
    bool BloccoInviato() const { return m_bloccoInviato; }

    // The frame at (voce, pos) of the images being sent: 16 bytes and their
    // exclusive OR.
    QByteArray frame(int voce, int pos) const;

Q_SIGNALS:
    void finished(OperationOutcome outcome);

private:
    void onReceived();
    void onTimer2();
    void onGiveUp();
    void onLineError(const QString &message);
    bool sendFrame();
    void failLine(const QString &detail);
    void stop(OperationOutcome outcome, const QString &message = QString());
    void refuse(OperationOutcome outcome);

    DeviceLink &m_link;
    RightsTables &m_tables;
    const Stringhe &m_texts;
    OperationFeedback &m_feedback;
    QTimer m_giveUp;

    State m_state = State::Idle;
    QByteArray m_images; // numVoci × 512, built at the start
    int m_numVoci = 0;
    int m_voce = 0; // VoceInvio
    int m_pos = 0; // PosInvio
    bool m_bloccoInviato = false;
};
