/*
 * Runs a send-and-wait exchange on MSComm2 by looking at its receive buffer between turns of the
 * event loop. The order is open(), sendBytewise(), waitReply() and finally finish(), which closes
 * the port. The steps share m_lineError, which the port's lineError signal fills while events are
 * processed.
 */
#include "device/polledexchange.h"

#include "base/texthelpers.h"
#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "device/serialport.h"

#include <QCoreApplication>
#include <QEventLoop>

PolledExchange::PolledExchange(DeviceLink &link)
    : m_link(link)
{
    m_lineConnection = QObject::connect(&m_link.MSComm2(), &SerialPort::lineError,
        [this](const QString &message) { m_lineError = message; });
}

PolledExchange::~PolledExchange()
{
    // This class is no QObject, so Qt does not drop the connection with it; left in place, the
    // lambda would write through a dangling pointer.
    QObject::disconnect(m_lineConnection);
}

void PolledExchange::yieldOnce()
{
    QCoreApplication::processEvents();
}

bool PolledExchange::open()
{
    SerialPort &port = m_link.MSComm2();
    m_link.closeBoth();
    port.setReceiveThreshold(0);
    port.discardInput();
    if (!port.open())
        return false;
    // One turn of the event loop lets bytes already on the line reach the buffer, where the second
    // discardInput() drops them before they can pass for a reply.
    yieldOnce();
    port.setReceiveThreshold(0);
    port.discardInput();
    m_lineError.clear();
    return true;
}

bool PolledExchange::sendBytewise(const QByteArray &bytes)
{
    SerialPort &port = m_link.MSComm2();
    for (char b : bytes) {
        if (!port.write(QByteArray(1, b))) {
            // A text that lineError has already delivered is kept; the port's error string serves
            // only when there is none.
            if (m_lineError.isEmpty())
                m_lineError = port.errorString();
            return false;
        }
    }
    return true;
}

PolledExchange::Wait PolledExchange::waitReply()
{
    SerialPort &port = m_link.MSComm2();
    while (port.bytesWaiting() < 1) {
        if (!port.isOpen()) {
            // A failed line is announced from the event loop.
            if (m_lineError.isEmpty())
                yieldOnce();
            return Wait::LineFailed;
        }
        // Blocks until an event comes: the byte's arrival, a timer, a window event.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // When a byte and the timeout come in the same turn, the timeout wins, since the buffer is
        // looked at again only after this test.
        if (m_link.Timer3().Annullato())
            return Wait::Annullato;
    }
    const QByteArray got = port.read();
    // Only the first byte counts as the reply, and an empty read gives 0.
    m_reply = got.isEmpty() ? 0 : quint8(got.at(0));
    return Wait::Reply;
}

OperationOutcome PolledExchange::finish(OperationOutcome outcome)
{
    if (outcome == OperationOutcome::PortError && !m_lineError.isEmpty())
        m_link.dialogs().message(FormattaStringa(DeviceMessages::lineFailed(m_lineError), 55),
            DeviceMessages::errorTitle(), Dialogs::Icon::Critical);
    m_link.Timer3().stop();
    m_link.MSComm2().close();
    return outcome;
}
