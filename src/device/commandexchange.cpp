/*
 * Carries one command exchange over MSComm2 for the operations derived from it. They call begin(),
 * openPort(), send() and startAnswerTimeout() in that order; replies and the timeout then come
 * back through onReply() and onAnswerTimeout(). Failures after begin() go through finish(), so a
 * caller that gets false must simply return.
 */
#include "device/commandexchange.h"

#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "device/serialport.h"
#include "lang/stringhe.h"

CommandExchange::CommandExchange(DeviceLink &link, const Stringhe &texts, QObject *parent)
    : DeviceOperation(parent)
    , m_link(link)
    , m_texts(texts)
{
    m_answer.setSingleShot(true);
    // The message comes at its time, not up to 5 % early or late.
    m_answer.setTimerType(Qt::PreciseTimer);
    m_answer.setInterval(DeviceTiming::AnswerTimeout);
    connect(&m_answer, &QTimer::timeout, this, &CommandExchange::onAnswerTimer);
}

void CommandExchange::stop()
{
    if (m_running)
        finish(OperationOutcome::Superseded);
}

bool CommandExchange::begin()
{
    // Busy is emitted directly: finish() would close the port and free the link under the
    // operation that is using them.
    if (m_running || !m_link.begin(name())) {
        Q_EMIT finished(OperationOutcome::Busy, QString());
        return false;
    }
    m_running = true;
    m_annullato = false;
    return true;
}

bool CommandExchange::openPort()
{
    SerialPort &port = m_link.MSComm2();
    m_link.closeBoth();
    port.setReceiveThreshold(0);
    if (!port.open()) {
        finish(OperationOutcome::PortError,
            DeviceMessages::portUnavailable(m_texts.MessErrSer(), port.errorString()));
        return false;
    }
    // Old input is dropped before the signals are connected and the threshold is raised, so
    // onReply() cannot take it for an answer.
    port.discardInput();
    connect(&port, &SerialPort::received, this, &CommandExchange::onReceived);
    connect(&port, &SerialPort::lineError, this, &CommandExchange::onLineError);
    port.setReceiveThreshold(1);
    return true;
}

bool CommandExchange::send(const QByteArray &bytes, bool bytewise)
{
    SerialPort &port = m_link.MSComm2();
    bool ok = true;
    if (bytewise) {
        // Stops at the first byte the port does not take.
        for (qsizetype i = 0; ok && i < bytes.size(); ++i)
            ok = port.write(bytes.mid(i, 1));
    } else {
        ok = port.write(bytes);
    }
    if (!ok)
        finish(OperationOutcome::LineFailed,
            DeviceMessages::lineFailed(port.errorString(), m_texts.extra()));
    return ok;
}

void CommandExchange::onAnswerTimer()
{
    if (!m_running)
        return;
    m_annullato = true;
    onAnswerTimeout();
}

bool CommandExchange::fireAnswerTimeoutForTest()
{
    if (!m_answer.isActive())
        return false;
    m_answer.stop();
    onAnswerTimer();
    return true;
}

void CommandExchange::startAnswerTimeout()
{
    m_answer.start();
}

void CommandExchange::onReceived()
{
    if (!m_running)
        return;
    const QByteArray got = m_link.MSComm2().read();
    // An empty read is no reply, and the wait goes on.
    if (!got.isEmpty())
        onReply(quint8(got.at(0)));
}

void CommandExchange::onLineError(const QString &message)
{
    if (m_running)
        finish(OperationOutcome::LineFailed, DeviceMessages::lineFailed(message, m_texts.extra()));
}

void CommandExchange::finish(OperationOutcome outcome, const QString &detail)
{
    // The operation's own state is reset first, while the port is still open and the link still
    // held.
    endOwn();
    m_answer.stop();
    SerialPort &port = m_link.MSComm2();
    disconnect(&port, nullptr, this, nullptr);
    port.setReceiveThreshold(0);
    port.close();
    // Cleared before finished() is emitted, otherwise a slot that starts this operation again
    // would get Busy.
    m_running = false;
    m_link.end(name());
    // Last: a face may open a message box here, or start the next operation.
    Q_EMIT finished(outcome, detail);
}
