/*
 * Runs the clock command as a state machine: start() builds the frame and the command block and
 * sends the block, and onReply() sends the frame once the block is accepted. The frame is built
 * before the port opens, so a date that cannot be encoded ends the run with nothing sent. m_state
 * and m_frameRefused carry what the device answered over to onAnswerTimeout(), which tells a
 * refusal from silence by them.
 */
#include "device/clocksetting.h"

#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "lang/stringhe.h"
#include "record/checkbyte.h"
#include "record/devicedate.h"

ClockSetting::ClockSetting(DeviceLink &link, const Stringhe &texts, QObject *parent)
    : CommandExchange(link, texts, parent)
    , m_now([] { return QDateTime::currentDateTime(); })
{
}

QString ClockSetting::name() const
{
    return OperationName::ClockSetting;
}

std::optional<QByteArray> ClockSetting::DatiOra(
    const QDateTime &when, bool Modello14, quint8 ByteConfig)
{
    auto frame = encodeDeviceDate(when);
    if (!frame)
        return std::nullopt;
    if (Modello14)
        frame->append(char(ByteConfig));
    // The sum is taken before the append, so it covers the configuration byte too, and the
    // finished frame gives 0.
    frame->append(char(xorOf(*frame)));
    return frame;
}

bool ClockSetting::start(const QString &code, bool Modello14, quint8 ByteConfig)
{
    if (!begin())
        return false;
    // A refusal left from an earlier run would report a silent device as Refused.
    m_frameRefused = false;
    // One reading of the clock for every field.
    const QDateTime now = m_now();
    const auto frame = DatiOra(now, Modello14, ByteConfig);
    if (!frame) {
        finish(OperationOutcome::BadClock,
            DeviceMessages::clockOutOfRange(now.date().year(), m_texts.extra()));
        return false;
    }
    m_frame = *frame;
    const QByteArray block = m_link.chiave().GenChiave(DeviceCommand::SetClock, code);
    if (!openPort())
        return false;
    m_state = State::WaitingBlockReply;
    m_link.chiave().hideCodeInTrace(m_link.MSComm2());
    if (!send(block, true))
        return false;
    startAnswerTimeout();
    return true;
}

void ClockSetting::onReply(quint8 reply)
{
    switch (m_state) {
    case State::Idle:
    case State::BlockRefused:
        return;
    case State::WaitingBlockReply:
        // A refused block gets no message of its own: the timeout message follows.
        if (reply != DeviceReply::Accept) {
            m_state = State::BlockRefused;
            return;
        }
        m_state = State::WaitingFrameReply;
        // The result needs no check here: a failed send() has already finished the operation.
        send(m_frame, true);
        return;
    case State::WaitingFrameReply:
        if (reply == DeviceReply::Accept) {
            Q_EMIT logLine(m_texts.MessAggOraOK());
            finish(OperationOutcome::Success);
            return;
        }
        m_frameRefused = true;
        send(m_frame, true);
        return;
    }
}

void ClockSetting::onAnswerTimeout()
{
    // One refused frame is enough: silence after its repeat still ends as Refused.
    const bool refused = m_state == State::BlockRefused || m_frameRefused;
    finish(refused ? OperationOutcome::Refused : OperationOutcome::Silent, m_texts.ErrCod());
}
