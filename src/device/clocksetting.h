#pragma once

#include "device/commandexchange.h"

#include <QByteArray>
#include <QDateTime>
#include <functional>
#include <optional>

// Sets the device clock from the PC clock, with the configuration byte on a model
// 1.4 or later: the command block and the clock frame one byte per write, each
// answered by the device. A refused frame goes again at once until the device
// takes it or the answer timeout, started with the block, ends the setting.
class ClockSetting : public CommandExchange {
    Q_OBJECT
public:
    enum class State {
        Idle,
        WaitingBlockReply,
        BlockRefused, // nothing more is sent; the answer timeout ends it
        WaitingFrameReply,
    };

    ClockSetting(DeviceLink &link, const Stringhe &texts, QObject *parent = nullptr);

    QString name() const override;

    // The PC's local date and time; by default the system clock.
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

    // DatiOra: the date and time counted down as the device keeps them, the
    // configuration byte when Modello14, and the exclusive OR of them all.
    // Nothing when the year lies outside 1980..2235.
    static std::optional<QByteArray> DatiOra(
        const QDateTime &when, bool Modello14, quint8 ByteConfig);

    // Starts the clock setting with the access code `code`. False when it ended at
    // once (a busy link, a PC clock the device cannot hold, no port); finished()
    // has then been emitted.
    bool start(const QString &code, bool Modello14, quint8 ByteConfig);

    State state() const { return m_state; }

private:
    void onReply(quint8 reply) override;
    void onAnswerTimeout() override;
    void endOwn() override { m_state = State::Idle; }

    std::function<QDateTime()> m_now;
    State m_state = State::Idle;
    QByteArray m_frame;
    bool m_frameRefused = false;
};
