#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// One serial port object of the system (MSComm1, MSComm2): what the register
// download, the rights upload, the clock setting and the register reset rely on.
// The real one sits on QSerialPort; tests use a scriptable fake or a pseudo-terminal.
class SerialPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // CommPort: the port number 1..255 (COMn). Set only while the port is closed.
    virtual void setCommPort(int number) = 0;
    virtual int commPort() const = 0;

    // Settings: "baud,parity,data,stop", e.g. "115200,N,8,1". False when the text
    // cannot be understood (nothing changes then).
    virtual bool setSettings(const QString &settings) = 0;
    virtual QString settings() const = 0;

    // PortOpen = True. False when the port does not exist, is in use or cannot be
    // configured; errorString() then says why.
    virtual bool open() = 0;
    // PortOpen = False. Harmless when the port is not open.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Why the last step failed, beginning with the port's name ("COM3: ..."),
    // so every message that passes it on names the port.
    virtual QString errorString() const = 0;

    // Output: sends the bytes in order and does not return before they have been
    // handed to the driver (a reply the device waits for must not sit in a queue).
    virtual bool write(const QByteArray &bytes) = 0;
    // Input: the waiting bytes, oldest first, at most maxBytes of them (0: all).
    virtual QByteArray read(int maxBytes = 0) = 0;
    // InBufferCount.
    virtual int bytesWaiting() const = 0;
    // InBufferCount = 0.
    virtual void discardInput() = 0;
    // RThreshold: 0 no receive events; n > 0 received() whenever at least n bytes wait.
    virtual void setReceiveThreshold(int bytes) = 0;
    virtual int receiveThreshold() const = 0;
    // The next `total` bytes written are a command block: its trace of the
    // line shows the `count` bytes from `from` (the access code) as "**".
    virtual void hideInTrace(int from, int count, int total)
    {
        Q_UNUSED(from)
        Q_UNUSED(count)
        Q_UNUSED(total)
    }

Q_SIGNALS:
    // OnComm with CommEvent 2 (data received), on the thread of the port object.
    void received();
    // The line failed while open (cable pulled, adapter removed); the port has
    // been closed. Delivered once.
    void lineError(const QString &message);
};
