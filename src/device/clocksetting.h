#pragma once

#include "device/operationfeedback.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <functional>
#include <optional>

class DeviceLink;
class Stringhe;

// TrasmORA: sets the device clock from the PC clock, with the configuration byte
// on a model 1.4 or later. Runs inside the call from start to end; its waits let
// the event loop run.
class ClockSetting : public QObject {
    Q_OBJECT
public:
    ClockSetting(DeviceLink &link, const Stringhe &texts, OperationFeedback &feedback,
        QObject *parent = nullptr);

    // The PC's local date and time; by default the system clock.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // DatiOra: year - 1980, then month, day, hour, minute and second counted down,
    // the configuration byte when Modello14, and the exclusive OR of them all.
    // Nothing when the year lies outside 1980..2235.
    static std::optional<QByteArray> DatiOra(
        const QDateTime &when, bool Modello14, quint8 ByteConfig);

    // The whole clock setting with the access code `code`.
    OperationOutcome TrasmORA(const QString &code, bool Modello14, quint8 ByteConfig);

Q_SIGNALS:
    void finished(OperationOutcome outcome);

private:
    OperationOutcome run(const QString &code, bool Modello14, quint8 ByteConfig);

    DeviceLink &m_link;
    const Stringhe &m_texts;
    OperationFeedback &m_feedback;
    std::function<QDateTime()> m_now;
};
