#pragma once

#include "pseudoterminal.h"
#include "vocardsimulator.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The simulator on the master side of a pseudo-terminal, and the application's
// side opened through QSerialPort, as the window opens its port.
class SimLine {
    PseudoTerminal m_pty; // first: the simulator and the port go before it

public:
    explicit SimLine(const SimulatorConfig &config)
    {
        if (!m_pty.create())
            return;
        sim = std::make_unique<VocardSimulator>(&m_pty, config);
        port.setPortName(m_pty.slavePath());
        port.setBaudRate(QSerialPort::Baud115200);
        m_open = port.open(QIODevice::ReadWrite);
    }

    bool isOpen() const { return m_open; }
    QString portName() const { return m_pty.slavePath(); }

    static QByteArray block(const SimulatorConfig &config, const QString &code, int command)
    {
        QByteArray b = config.profile.preamble;
        for (QChar c : code)
            b.append(char(c.unicode() & 15));
        b.append(char(command));
        return b;
    }
    QByteArray block(int command) const
    {
        return block(sim->config(), sim->config().accessCode, command);
    }

    void send(const QByteArray &bytes)
    {
        m_sent += bytes.size();
        port.write(bytes);
    }
    void send(quint8 byte) { send(QByteArray(1, char(byte))); }

    // Exactly n bytes from the device, or what came within the time.
    QByteArray take(int n, int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (port.bytesAvailable() < n && !deadline.hasExpired()) {
            QSignalSpy spy(&port, &QSerialPort::readyRead);
            if (port.bytesAvailable() >= n)
                break;
            spy.wait(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        const QByteArray got = port.read(n);
        m_taken += got.size();
        return got;
    }
    quint8 takeByte()
    {
        const QByteArray b = take(1);
        return b.isEmpty() ? 0 : quint8(b.at(0));
    }

    // True once the device has handled every byte sent and has sent nothing
    // beyond what was taken: it is waiting, silent.
    bool quiet(int timeoutMs = 5000)
    {
        if (!QTest::qWaitFor([&] { return sim->bytesHandled() == m_sent; }, timeoutMs))
            return false;
        return sim->bytesSent() == m_taken && port.bytesAvailable() == 0;
    }

    std::unique_ptr<VocardSimulator> sim;
    QSerialPort port;

private:
    bool m_open = false;
    qint64 m_sent = 0;
    qint64 m_taken = 0;
};
