#pragma once

#include "device/linesettings.h"
#include "device/serialport.h"

#include <QList>
#include <QMetaObject>
#include <QSet>
#include <functional>
#include <optional>

// A scriptable port object for tests of everything that talks to the device.
//
// Which ports exist and which are held by another program is shared by every fake
// (FakeSerialPort::world()), so a scan over COM1..COM16 can be scripted; call
// FakeSerialPort::resetWorld() in each test's init(). Two fakes cannot hold the
// same port at once, as with real ports.
//
// Receive events follow the real object: received() whenever at least the threshold
// waits, again after a receiver that took some bytes while enough still wait, never
// nested inside a running receiver, and on the next event loop turn after the
// threshold is raised over bytes that already wait.
class FakeSerialPort : public SerialPort {
public:
    struct World {
        std::optional<QSet<int>> existing; // nothing set: every port exists
        QSet<int> inUse; // held by another program
        QSet<int> openByFakes;
    };
    static World &world()
    {
        static World w;
        return w;
    }
    static void resetWorld()
    {
        // Cleared member by member: assigning a fresh World trips a false
        // "may be used uninitialized" in optimised builds.
        World &w = world();
        w.existing.reset();
        w.inUse.clear();
        w.openByFakes.clear();
    }
    static void setExistingPorts(const QSet<int> &ports) { world().existing = ports; }

    using SerialPort::SerialPort;
    ~FakeSerialPort() override { close(); }

    // --- script ---------------------------------------------------------------
    bool failOpen = false; // every open fails (error text "COMn: " + openError)
    QString openError = QStringLiteral("cannot open the port");
    // Bytes already waiting when the port opens (noise, a reply meant for another
    // program): the receive buffer holds them right after open().
    QByteArray waitingAtOpen;
    // Runs after each successful write with its bytes: script the device here
    // (reply with feedLater(), so the reply arrives from the event loop as on a
    // real line). Unset: the device stays silent.
    std::function<void(FakeSerialPort &port, const QByteArray &bytes)> onWrite;

    // --- record ---------------------------------------------------------------
    QList<QByteArray> writeCalls; // one entry per write()
    QByteArray written; // everything written, in order
    QList<int> openAttempts; // the port number of every open(), failed or not
    int opens = 0; // successful opens
    int closes = 0; // close() calls, also on a closed port

    // Bytes arrive now: received() is emitted before this returns when enough wait.
    void feed(const QByteArray &bytes)
    {
        if (!m_open)
            return;
        m_buffer += bytes;
        checkReceived();
    }
    // Bytes arrive on the next event loop turn.
    void feedLater(const QByteArray &bytes)
    {
        QMetaObject::invokeMethod(
            this, [this, bytes] { feed(bytes); }, Qt::QueuedConnection);
    }
    // The line fails: the port closes and lineError() is emitted once.
    void injectLineError(const QString &message = QStringLiteral("line failed"))
    {
        if (!m_open)
            return;
        release();
        Q_EMIT lineError(message);
    }
    QByteArray buffered() const { return m_buffer; }

    // --- SerialPort -------------------------------------------------------------
    void setCommPort(int number) override { m_number = number; }
    int commPort() const override { return m_number; }
    bool setSettings(const QString &settings) override
    {
        const auto parsed = LineSettings::parse(settings);
        if (!parsed)
            return false;
        m_settings = parsed->toString();
        return true;
    }
    QString settings() const override { return m_settings; }

    bool open() override
    {
        openAttempts.append(m_number);
        if (m_open)
            return true;
        const World &w = world();
        if (failOpen) {
            m_error = QStringLiteral("COM%1: ").arg(m_number) + openError;
            return false;
        }
        if (m_number < 1 || (w.existing && !w.existing->contains(m_number))) {
            m_error = QStringLiteral("COM%1: no such port").arg(m_number);
            return false;
        }
        if (w.inUse.contains(m_number) || w.openByFakes.contains(m_number)) {
            m_error = QStringLiteral("COM%1: in use").arg(m_number);
            return false;
        }
        world().openByFakes.insert(m_number);
        m_openNumber = m_number;
        m_open = true;
        m_error.clear();
        m_buffer = waitingAtOpen;
        ++opens;
        return true;
    }
    void close() override
    {
        ++closes;
        release();
    }
    bool isOpen() const override { return m_open; }
    QString errorString() const override { return m_error; }

    bool write(const QByteArray &bytes) override
    {
        if (!m_open)
            return false;
        writeCalls.append(bytes);
        written += bytes;
        if (onWrite)
            onWrite(*this, bytes);
        return true;
    }
    QByteArray read(int maxBytes = 0) override
    {
        const QByteArray out = maxBytes > 0 ? m_buffer.left(maxBytes) : m_buffer;
        m_buffer.remove(0, out.size());
        m_taken += quint64(out.size());
        return out;
    }
    int bytesWaiting() const override { return int(m_buffer.size()); }
    void discardInput() override
    {
        m_taken += quint64(m_buffer.size());
        m_buffer.clear();
    }
    void setReceiveThreshold(int bytes) override
    {
        m_threshold = qMax(0, bytes);
        if (m_threshold > 0)
            QMetaObject::invokeMethod(
                this, [this] { checkReceived(); }, Qt::QueuedConnection);
    }
    int receiveThreshold() const override { return m_threshold; }

private:
    void release()
    {
        if (m_open)
            world().openByFakes.remove(m_openNumber);
        m_open = false;
    }
    void checkReceived()
    {
        if (m_emitting) {
            m_recheck = true;
            return;
        }
        while (m_open && m_threshold > 0 && m_buffer.size() >= m_threshold) {
            const quint64 before = m_taken;
            m_emitting = true;
            m_recheck = false;
            Q_EMIT received();
            m_emitting = false;
            if (m_taken == before && !m_recheck)
                break;
        }
    }

    int m_number = 1;
    int m_openNumber = 0;
    QString m_settings;
    QString m_error;
    QByteArray m_buffer;
    quint64 m_taken = 0;
    int m_threshold = 0;
    bool m_open = false;
    bool m_emitting = false;
    bool m_recheck = false;
};
