#pragma once

#include "device/operationfeedback.h"

#include <QMetaObject>
#include <QString>

class DeviceLink;

// The exchange of the clock setting and the register reset on MSComm2: no receive
// events, the receive buffer polled while the event loop runs, the answer timeout
// ending the wait. A wait blocks in the event loop until something happens (a byte,
// a timer, a window event), so a silent device costs no processor time.
class PolledExchange {
public:
    enum class Wait {
        Reply, // a byte came: reply() is the first of those read
        Annullato, // the answer timeout went off
        LineFailed, // the line failed, or the port was closed under the wait
    };

    explicit PolledExchange(DeviceLink &link);
    ~PolledExchange();
    PolledExchange(const PolledExchange &) = delete;
    PolledExchange &operator=(const PolledExchange &) = delete;

    // Closes both port objects and opens MSComm2 with no receive events and an
    // empty receive buffer. False when the port cannot be opened.
    bool open();
    // The bytes one per write, as the device expects them on these commands.
    bool sendBytewise(const QByteArray &bytes);
    // Waits until at least one byte waits, then reads what waits.
    Wait waitReply();
    quint8 reply() const { return m_reply; }
    // Lets the event loop run once without waiting.
    static void yieldOnce();

    // Every way out of an exchange: tells of a line failure behind a PortError, stops
    // Timer3 and closes MSComm2 (between operations it stays closed). Neither step
    // runs the event loop, so their order does not matter.
    OperationOutcome finish(OperationOutcome outcome);

    // The port's description of a line failure; empty when none happened.
    QString lineError() const { return m_lineError; }

private:
    DeviceLink &m_link;
    QMetaObject::Connection m_lineConnection;
    QString m_lineError;
    quint8 m_reply = 0;
};
