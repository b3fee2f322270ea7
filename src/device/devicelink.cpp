/*
 * Guards the two serial ports with one operation name: begin() takes it when none is held, and
 * end() gives it up.
 */
#include "device/devicelink.h"

#include "device/serialport.h"

DeviceLink::DeviceLink(
    SerialPort &MSComm1, SerialPort &MSComm2, const QByteArray &preamble, QObject *parent)
    : QObject(parent)
    , m_comm1(MSComm1)
    , m_comm2(MSComm2)
    , m_chiave(preamble)
{
}

void DeviceLink::closeBoth()
{
    m_comm1.close();
    m_comm2.close();
}

bool DeviceLink::begin(const QString &operation)
{
    if (!m_current.isEmpty() && m_current != operation)
        return false;
    if (m_current != operation) {
        m_current = operation;
        Q_EMIT currentChanged(m_current);
    }
    return true;
}

void DeviceLink::end(const QString &operation)
{
    // A late end() from an operation that does not hold the link must not free it under the one
    // that does.
    if (m_current != operation)
        return;
    m_current.clear();
    Q_EMIT currentChanged(m_current);
}
