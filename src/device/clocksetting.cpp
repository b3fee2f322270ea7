#include "device/clocksetting.h"

#include "base/texthelpers.h"
#include "device/checkbyte.h"
#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "device/polledexchange.h"
#include "device/portscan.h"
#include "lang/stringhe.h"
#include "device/devicedate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

ClockSetting::ClockSetting(
    DeviceLink &link, const Stringhe &texts, OperationFeedback &feedback, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_texts(texts)
    , m_feedback(feedback)
    , m_now([] { return QDateTime::currentDateTime(); })
{
}

std::optional<QByteArray> ClockSetting::DatiOra(
    const QDateTime &when, bool Modello14, quint8 ByteConfig)
{
    const QDate date = when.date();
    const QTime time = when.time();
    if (date.year() < 1980 || date.year() > 2235)
        return std::nullopt;
    const int n = Modello14 ? 7 : 6;
    QByteArray frame(8, '\0');
    frame[0] = char(date.year() - 1980);
    frame[1] = char(13 - date.month());
    frame[2] = char(GiorniMese(quint8(date.month()), qint16(date.year())) + 1 - date.day());
    frame[3] = char(24 - time.hour());
    frame[4] = char(60 - time.minute());
    frame[5] = char(60 - time.second());
    frame[6] = char(ByteConfig);
    // With the older model the check byte takes the place of the configuration byte.
    frame[n] = char(xorOf(frame.left(n)));
    frame.truncate(n + 1);
    return frame;
}

OperationOutcome ClockSetting::TrasmORA(const QString &code, bool Modello14, quint8 ByteConfig)
{
    if (!m_link.begin(OperationName::ClockSetting))
        return OperationOutcome::Busy;
    const QPointer<ClockSetting> self(this);
    const OperationOutcome outcome = run(code, Modello14, ByteConfig);
    if (!self)
        return outcome;
    m_link.end(OperationName::ClockSetting);
    Q_EMIT finished(outcome);
    return outcome;
}

OperationOutcome ClockSetting::run(const QString &code, bool Modello14, quint8 ByteConfig)
{
    // One reading of the clock for every field.
    const QDateTime now = m_now();
    const auto frame = DatiOra(now, Modello14, ByteConfig);
    if (!frame) {
        m_link.dialogs().message(
            FormattaStringa(DeviceMessages::clockOutOfRange(now.date().year()), 55),
            DeviceMessages::errorTitle(), Dialogs::Icon::Exclamation);
        return OperationOutcome::BadClock;
    }

    const QByteArray block = m_link.chiave().GenChiave(DeviceCommand::SetClock, code);
    AnswerTimeout &timer3 = m_link.Timer3();
    timer3.clearAnnullato();

    PolledExchange line(m_link);
    if (!line.open()) {
        ErrorePortaSer(m_link.dialogs(), m_texts.MessErrSer());
        return OperationOutcome::PortError;
    }

    if (!line.sendBytewise(block))
        return line.finish(OperationOutcome::PortError);
    timer3.start();

    switch (line.waitReply()) {
    case PolledExchange::Wait::Annullato:
        return line.finish(OperationOutcome::Silent);
    case PolledExchange::Wait::LineFailed:
        return line.finish(OperationOutcome::PortError);
    case PolledExchange::Wait::Reply:
        break;
    }
    if (line.reply() != DeviceReply::Accept) {
        // A refused block gets no message of its own: the timeout message follows.
        while (!timer3.Annullato() && timer3.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return line.finish(OperationOutcome::Refused);
    }

    bool refused = false;
    for (;;) {
        if (!line.sendBytewise(*frame))
            return line.finish(OperationOutcome::PortError);
        switch (line.waitReply()) {
        case PolledExchange::Wait::Annullato:
            return line.finish(refused ? OperationOutcome::Refused : OperationOutcome::Silent);
        case PolledExchange::Wait::LineFailed:
            return line.finish(OperationOutcome::PortError);
        case PolledExchange::Wait::Reply:
            break;
        }
        if (line.reply() == DeviceReply::Accept)
            break;
        // A refused frame goes again until it is taken or the answer timeout ends it.
        refused = true;
        PolledExchange::yieldOnce();
        if (timer3.Annullato())
            return line.finish(OperationOutcome::Refused);
    }

    m_feedback.logLine(m_texts.MessAggOraOK());
    return line.finish(OperationOutcome::Success);
}
