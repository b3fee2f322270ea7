#pragma once

// The simulator in this process on the master side of a pseudo-terminal, linked
// as ports/COMn in an application folder, so the window's port object and
// vocardctl reach it as they would reach a device.

#include "pseudoterminal.h"
#include "vocardsimulator.h"

#include <QIODevice>
#include <QTimer>
#include <memory>

// The line between the simulator and the terminal. For a spell it drops what
// the PC sends, as a device that stops hearing for a while: the PC must repeat
// its reply until it gets through, and nothing may be lost or doubled.
class SpellLine : public QIODevice {
public:
    explicit SpellLine(QIODevice *inner)
        : m_inner(inner)
    {
        connect(inner, &QIODevice::readyRead, this, &SpellLine::onInnerReady);
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }

    // From the n-th byte the PC sends after the next reset (1-based), drop
    // everything for ms milliseconds.
    void spellAt(qint64 n, int ms)
    {
        m_spellAt = n;
        m_spellMs = ms;
    }
    void resetCount() { m_heard = 0; }
    qint64 dropped() const { return m_dropped; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_buffer.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_buffer.size());
        memcpy(data, m_buffer.constData(), size_t(n));
        m_buffer.remove(0, n);
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override { return m_inner->write(data, size); }

private:
    void onInnerReady()
    {
        const QByteArray bytes = m_inner->readAll();
        QByteArray heard;
        for (char b : bytes) {
            ++m_heard;
            if (m_spellAt > 0 && m_heard == m_spellAt) {
                m_muted = true;
                QTimer::singleShot(m_spellMs, this, [this] { m_muted = false; });
            }
            if (m_muted)
                ++m_dropped;
            else
                heard.append(b);
        }
        if (heard.isEmpty())
            return;
        m_buffer += heard;
        Q_EMIT readyRead();
    }

    QIODevice *m_inner;
    QByteArray m_buffer;
    qint64 m_heard = 0;
    qint64 m_spellAt = 0;
    int m_spellMs = 0;
    bool m_muted = false;
    qint64 m_dropped = 0;
};

struct DownloadLine {
    PseudoTerminal pty;
    std::unique_ptr<SpellLine> line;
    std::unique_ptr<VocardSimulator> sim;
    QString link;

    // True when the terminal is up and linked as appDir/ports/COM<number>.
    bool create(const SimulatorConfig &config, const QString &appDir, int number = 1)
    {
        if (!pty.create())
            return false;
        link = appDir + QStringLiteral("/ports/COM") + QString::number(number);
        QString error;
        if (!SimHost::linkPort(link, pty.slavePath(), &error))
            return false;
        line = std::make_unique<SpellLine>(&pty);
        sim = std::make_unique<VocardSimulator>(line.get(), config);
        return true;
    }
    ~DownloadLine()
    {
        sim.reset();
        line.reset();
        if (!link.isEmpty())
            SimHost::unlinkPort(link, pty.slavePath());
    }
};
