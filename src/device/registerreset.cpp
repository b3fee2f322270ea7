/*
 * Sends one command block that clears the device's register and lets a single reply byte, or its
 * absence, decide the outcome.
 */
#include "device/registerreset.h"

#include "device/devicelink.h"
#include "lang/stringhe.h"
#include "record/checkbyte.h"

RegisterReset::RegisterReset(DeviceLink &link, const Stringhe &texts, QObject *parent)
    : CommandExchange(link, texts, parent)
{
}

QString RegisterReset::name() const
{
    return OperationName::RegisterReset;
}

bool RegisterReset::start(const QString &code)
{
    if (!begin())
        return false;
    if (!openPort())
        return false;
    const QByteArray block = m_link.chiave().GenChiave(DeviceCommand::ClearRegister, code);
    // Must come before send(): the port masks the access code in the next bytes written, so a
    // later call would leave it readable in the trace.
    m_link.chiave().hideCodeInTrace(m_link.MSComm2());
    if (!send(block, true))
        return false;
    startAnswerTimeout();
    return true;
}

// One byte settles it: any value other than Accept, stray bytes included, counts as a refusal.
void RegisterReset::onReply(quint8 reply)
{
    // A refusal closes the port without a message.
    if (reply == DeviceReply::Accept) {
        Q_EMIT logLine(m_texts.Finito());
        finish(OperationOutcome::Success);
    } else {
        finish(OperationOutcome::Refused);
    }
}

void RegisterReset::onAnswerTimeout()
{
    // Silence ends the reset at once, whereas the rights upload only alerts and keeps waiting.
    finish(OperationOutcome::Silent, m_texts.ErrCod());
}
