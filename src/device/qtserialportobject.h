#pragma once

#include "base/apppaths.h"
#include "device/linesettings.h"
#include "device/serialport.h"

#include <QSerialPort>

// The port object the window uses for MSComm1 and MSComm2, on QSerialPort.
//
// Port number n is the platform's name for COMn (see platform/portlocation.h),
// looked up at each open() so a number set while open takes effect next time.
//
// Receive events: received() is emitted from the event loop whenever at least
// receiveThreshold() bytes wait. A receiver that takes part of them (one frame of
// two that arrived together) gets another received() for the rest; one that takes
// nothing is not called again until more bytes arrive. received() is never emitted
// while a receiver of it is still running: bytes that arrive meanwhile are
// announced once it has returned. Raising the threshold while bytes already wait
// announces them on the next event loop turn.
//
// Line failures (read, write or resource errors while open: a pulled cable, a
// removed adapter, a peer that hung up) close the port and emit lineError() once.
class QtSerialPortObject : public SerialPort {
    Q_OBJECT
public:
    explicit QtSerialPortObject(const AppPaths &paths, QObject *parent = nullptr);
    ~QtSerialPortObject() override;

    void setCommPort(int number) override;
    int commPort() const override { return m_number; }

    bool setSettings(const QString &settings) override;
    QString settings() const override { return m_settings.toString(); }

    bool open() override;
    void close() override;
    bool isOpen() const override;
    QString errorString() const override { return m_error; }

    bool write(const QByteArray &bytes) override;
    QByteArray read(int maxBytes = 0) override;
    int bytesWaiting() const override;
    void discardInput() override;
    void setReceiveThreshold(int bytes) override;
    int receiveThreshold() const override { return m_threshold; }

    // A system name to open in place of the one of the port number (a device path
    // given on the command line); empty goes back to the port number.
    void setPortPath(const QString &path) { m_path = path; }
    QString portPath() const { return m_path; }
    // COMn, or the device path given: every message of the port starts with it.
    QString portName() const;

    // Whether the driver took the low-latency request at the last open (a
    // pseudo-terminal does not; the port works either way).
    bool lowLatency() const { return m_lowLatency; }

    // The longest write() waits for the driver to take its bytes (ms).
    void setWriteTimeout(int ms) { m_writeTimeoutMs = ms; }
    void hideInTrace(int from, int count, int total) override;

private:
    void applySettings();
    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    void scheduleReceiveCheck();
    void checkReceived();

    AppPaths m_paths;
    QSerialPort m_port;
    int m_number = 1;
    QString m_path;
    LineSettings m_settings;
    int m_threshold = 0;
    int m_writeTimeoutMs = 2000;
    QString m_error;

    quint64 m_openCount = 0; // tells a queued line failure which open it belongs to
    quint64 m_bytesTaken = 0; // bytes read or discarded so far
    bool m_lineFailed = false;
    // The command block being written: its access code never reaches the trace.
    int m_hideFrom = 0;
    int m_hideCount = 0;
    int m_hideLeft = 0; // bytes of the block still to write
    int m_hideAt = 0; // bytes of it written so far
    bool m_lowLatency = false;
    bool m_inWrite = false;
    bool m_emitting = false;
    bool m_recheck = false;
    bool m_checkQueued = false;
};
