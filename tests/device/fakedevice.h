#pragma once

#include "support/fakeserialport.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>

// The device end of a FakeSerialPort for the operations on MSComm2: it cuts what
// the PC writes into the command block and then frames of a fixed size, however
// the bytes were split into writes, and answers each through a script (nothing:
// silent). Answers arrive from the event loop, as on a line.
class FakeDevice {
public:
    using Answer = std::function<std::optional<quint8>(int index, const QByteArray &frame)>;

    FakeDevice(FakeSerialPort &port, int blockSize, int frameSize)
        : m_blockSize(blockSize)
        , m_frameSize(frameSize)
    {
        port.onWrite = [this](FakeSerialPort &p, const QByteArray &bytes) { take(p, bytes); };
    }

    // The reply to the command block, and to the frame with the given index.
    std::function<std::optional<quint8>(const QByteArray &block)> onBlock
        = [](const QByteArray &) { return std::optional<quint8>(170); };
    Answer onFrame = [](int, const QByteArray &) { return std::optional<quint8>(170); };

    // A new exchange: the next bytes are a command block again.
    void restart(int frameSize = 0)
    {
        if (frameSize > 0)
            m_frameSize = frameSize;
        block.clear();
        frames.clear();
        m_frame.clear();
    }

    QByteArray block; // the command block received
    QList<QByteArray> frames; // every frame received, resent ones included

private:
    void take(FakeSerialPort &port, const QByteArray &bytes)
    {
        for (char b : bytes) {
            if (block.size() < m_blockSize) {
                block.append(b);
                if (block.size() == m_blockSize)
                    reply(port, onBlock(block));
                continue;
            }
            m_frame.append(b);
            if (m_frame.size() == m_frameSize) {
                frames.append(m_frame);
                m_frame.clear();
                reply(port, onFrame(int(frames.size()) - 1, frames.back()));
            }
        }
    }
    static void reply(FakeSerialPort &port, std::optional<quint8> byte)
    {
        if (byte)
            port.feedLater(QByteArray(1, char(*byte)));
    }

    int m_blockSize;
    int m_frameSize;
    QByteArray m_frame;
};

// What an operation told its face: log lines, progress, alerts and its endings.
#include "device/deviceoperation.h"
#include <QStringList>

class OperationRecorder {
public:
    struct Ending {
        OperationOutcome outcome;
        QString detail;
    };

    explicit OperationRecorder(DeviceOperation &op)
    {
        QObject::connect(&op, &DeviceOperation::logLine, [this](const QString &t) { lines << t; });
        QObject::connect(&op, &DeviceOperation::progressStarted, [this](int max) {
            maximum = max;
            ++started;
            visible = true;
        });
        QObject::connect(&op, &DeviceOperation::progressChanged, [this](int v) { values << v; });
        QObject::connect(&op, &DeviceOperation::progressEnded, [this] {
            ++ended;
            visible = false;
        });
        QObject::connect(&op, &DeviceOperation::alert, [this](const QString &d) { alerts << d; });
        QObject::connect(
            &op, &DeviceOperation::finished, [this](OperationOutcome o, const QString &d) {
                endings.append({ o, d });
            });
    }

    QStringList lines;
    int maximum = -1;
    QList<int> values;
    int started = 0;
    int ended = 0;
    bool visible = false;
    QStringList alerts;
    QList<Ending> endings;

    OperationOutcome outcome() const
    {
        return endings.isEmpty() ? OperationOutcome::Busy : endings.last().outcome;
    }
    QString detail() const { return endings.isEmpty() ? QString() : endings.last().detail; }
};
