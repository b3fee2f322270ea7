#pragma once

#include "device/deviceoperation.h"

#include <QByteArray>
#include <QTimer>

class DeviceLink;
class Stringhe;

// What the rights upload, the clock setting and the register reset share: MSComm2
// opened with nothing waiting in it, a command block, one-byte replies from the
// device, the answer timeout with its cancel flag Annullato, and one way out.
//
// A reply is the first byte of what one read returns; the device sends one reply
// per block or frame, so whatever comes with it in the same read is dropped.
class CommandExchange : public DeviceOperation {
    Q_OBJECT
public:
    bool isRunning() const override { return m_running; }
    void stop() override;

    // How long the device has to answer (ms); DeviceTiming::AnswerTimeout by default.
    void setAnswerTimeout(int ms) { m_answer.setInterval(ms); }
    int answerTimeout() const { return m_answer.interval(); }
    // Set by the answer timeout; cleared when the operation starts.
    bool Annullato() const { return m_annullato; }
    // Tests step the clock: the answer timeout runs out now. False when it is not running.
    bool fireAnswerTimeoutForTest();

protected:
    CommandExchange(DeviceLink &link, const Stringhe &texts, QObject *parent);

    // Takes the link under name(); false (finished with Busy) when another
    // operation holds it or this one runs.
    bool begin();
    // Closes both port objects and opens MSComm2 with receive events on and nothing
    // waiting (a stray byte must not pass for the device's reply). False (finished
    // with PortError and MessErrSer) when the port cannot be opened.
    bool openPort();
    // Writes the bytes in one write or one byte per write. False (finished with
    // LineFailed) when the line does not take them.
    bool send(const QByteArray &bytes, bool bytewise);
    void startAnswerTimeout();
    void stopAnswerTimeout() { m_answer.stop(); }

    // The way out: timers stopped, MSComm2 closed, the link free, finished() last.
    void finish(OperationOutcome outcome, const QString &detail = QString());

    // The device's reply to what was sent last.
    virtual void onReply(quint8 reply) = 0;
    // The answer timeout went off (Annullato is already set).
    virtual void onAnswerTimeout() = 0;
    // Stops what the operation owns beyond the answer timeout; runs before the port
    // is closed and the link freed.
    virtual void endOwn() { }

    DeviceLink &m_link;
    const Stringhe &m_texts;

private:
    void onReceived();
    void onLineError(const QString &message);
    void onAnswerTimer();

    QTimer m_answer;
    bool m_annullato = false;
    bool m_running = false;
};
