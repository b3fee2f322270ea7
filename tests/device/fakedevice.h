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

// What an operation told its face.
#include "device/operationfeedback.h"
#include <QStringList>

class RecordingFeedback : public OperationFeedback {
public:
    QStringList lines;
    int maximum = -1;
    QList<int> values;
    int started = 0;
    int ended = 0;
    bool visible = false;

    void logLine(const QString &text) override { lines.append(text); }
    void progressStarted(int max) override
    {
        maximum = max;
        ++started;
        visible = true;
    }
    void progressChanged(int value) override { values.append(value); }
    void progressEnded() override
    {
        ++ended;
        visible = false;
    }
};
