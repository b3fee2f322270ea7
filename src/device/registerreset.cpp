#include "device/registerreset.h"

#include "base/texthelpers.h"
#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "device/polledexchange.h"
#include "device/portscan.h"
#include "device/checkbyte.h"
#include "lang/stringhe.h"

#include <QPointer>

RegisterReset::RegisterReset(
    DeviceLink &link, const Stringhe &texts, OperationFeedback &feedback, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_texts(texts)
    , m_feedback(feedback)
{
}

OperationOutcome RegisterReset::PulsAzzReg(const QString &code)
{
    if (!m_link.begin(OperationName::RegisterReset))
        return OperationOutcome::Busy;
    const QPointer<RegisterReset> self(this);
    const OperationOutcome outcome = run(code);
    if (!self)
        return outcome;
    m_link.end(OperationName::RegisterReset);
    Q_EMIT finished(outcome);
    return outcome;
}

OperationOutcome RegisterReset::run(const QString &code)
{
    if (!m_link.dialogs().askYesNo(FormattaStringa(m_texts.AvvisoSvuotaReg(), 55),
            m_texts.TitoloAttenz(), Dialogs::Icon::Question))
        return OperationOutcome::Declined;

    PolledExchange line(m_link);
    if (!line.open()) {
        ErrorePortaSer(m_link.dialogs(), m_texts.MessErrSer());
        return OperationOutcome::PortError;
    }
    AnswerTimeout &timer3 = m_link.Timer3();

    const QByteArray block = m_link.chiave().GenChiave(DeviceCommand::ClearRegister, code);
    if (!line.sendBytewise(block))
        return line.finish(OperationOutcome::PortError);
    timer3.start();
    timer3.clearAnnullato();

    switch (line.waitReply()) {
    case PolledExchange::Wait::Annullato:
        return line.finish(OperationOutcome::Silent);
    case PolledExchange::Wait::LineFailed:
        return line.finish(OperationOutcome::PortError);
    case PolledExchange::Wait::Reply:
        break;
    }
    if (line.reply() != DeviceReply::Accept)
        return line.finish(OperationOutcome::Refused);
    m_feedback.logLine(m_texts.Finito());
    return line.finish(OperationOutcome::Success);
}
