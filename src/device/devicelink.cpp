#include "device/devicelink.h"

#include "device/serialport.h"

DeviceLink::DeviceLink(SerialPort &MSComm1, SerialPort &MSComm2, const QByteArray &preamble,
                       Dialogs &dialogs, std::function<QString()> ErrCod, QObject *parent)
    : QObject(parent)
    , m_comm1(MSComm1)
    , m_comm2(MSComm2)
    , m_chiave(preamble)
    , m_dialogs(dialogs)
    , m_timer3(dialogs, std::move(ErrCod), this)
{
    m_timer1.setInterval(1000);
    m_timer2.setInterval(1000);
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer2.setObjectName(QStringLiteral("Timer2"));
    m_timer3.setObjectName(QStringLiteral("Timer3"));
    // After the timeout message the three timers stop.
    connect(&m_timer3, &AnswerTimeout::expired, this, [this] {
        m_timer1.stop();
        m_timer2.stop();
        m_timer3.stop();
    });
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
    if (m_current != operation)
        return;
    m_current.clear();
    Q_EMIT currentChanged(m_current);
}
