#pragma once

#include "device/chiave.h"
#include "device/devicetiming.h"

#include <QObject>

class SerialPort;

// The names the device operations hold the link under (DeviceLink::begin).
namespace OperationName {
inline const QString Upload = QStringLiteral("upload");
inline const QString ClockSetting = QStringLiteral("clock");
inline const QString RegisterReset = QStringLiteral("reset");
inline const QString Download = QStringLiteral("download");
// Not an exchange with the device, but it opens and closes the port objects, so
// no operation may start while it runs.
inline const QString PortScan = QStringLiteral("scan");
} // namespace OperationName

// What every device operation shares: the two port objects (MSComm1 for the
// register download, MSComm2 for the rest), the command block, and the rule that
// only one device operation runs at a time.
class DeviceLink : public QObject {
    Q_OBJECT
public:
    DeviceLink(SerialPort &MSComm1, SerialPort &MSComm2, const QByteArray &preamble,
        QObject *parent = nullptr);

    SerialPort &MSComm1() { return m_comm1; }
    SerialPort &MSComm2() { return m_comm2; }
    Chiave &chiave() { return m_chiave; }

    // Closes both port objects, ignoring failures.
    void closeBoth();

    // The operation under way, or empty. begin() refuses (false) while another
    // operation holds the link; the same name may begin again (a restarted download).
    bool begin(const QString &operation);
    void end(const QString &operation);
    QString current() const { return m_current; }
    bool isBusy() const { return !m_current.isEmpty(); }

Q_SIGNALS:
    // The operation under way changed (empty when none): the faces enable or
    // disable the controls that start the other operations and the port controls.
    void currentChanged(const QString &operation);

private:
    SerialPort &m_comm1;
    SerialPort &m_comm2;
    Chiave m_chiave;
    QString m_current;
};
