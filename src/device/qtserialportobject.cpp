#include "qtserialportobject.h"

#include "base/logging.h"
#include "device/platform/lowlatency.h"
#include "device/platform/portlocation.h"

#include <QDeadlineTimer>
#include <QScopeGuard>

QtSerialPortObject::QtSerialPortObject(const AppPaths &paths, QObject *parent)
    : SerialPort(parent)
    , m_paths(paths)
{
    connect(&m_port, &QSerialPort::readyRead, this, &QtSerialPortObject::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialPortObject::onErrorOccurred);
}

QtSerialPortObject::~QtSerialPortObject()
{
    m_port.close();
}

void QtSerialPortObject::setCommPort(int number)
{
    m_number = number;
}

bool QtSerialPortObject::setSettings(const QString &settings)
{
    const auto parsed = LineSettings::parse(settings);
    if (!parsed)
        return false;
    m_settings = *parsed;
    if (m_port.isOpen())
        applySettings();
    return true;
}

void QtSerialPortObject::applySettings()
{
    m_port.setBaudRate(m_settings.baudRate);
    m_port.setParity(m_settings.parity);
    m_port.setDataBits(m_settings.dataBits);
    m_port.setStopBits(m_settings.stopBits);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
}

bool QtSerialPortObject::open()
{
    if (isOpen())
        return true;
    if (m_port.isOpen())
        m_port.close(); // left over from a failed line whose close is still queued
    m_error.clear();
    m_lineFailed = false;
    m_recheck = false;
    ++m_openCount;

    const QString name = portName();
    if (m_path.isEmpty() && m_number < 1) {
        m_error = name + QStringLiteral(": no such port");
        return false;
    }
    const QString location
        = m_path.isEmpty() ? portSystemLocation(m_number, m_paths.appDir) : m_path;
    m_port.setPortName(location);
    applySettings();
    // QSerialPort refuses a port that another object or program holds (lock file and
    // exclusive mode on Linux, the driver on Windows): that is "in use".
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QString where
            = location == name ? name : name + QStringLiteral(" (") + location + QLatin1Char(')');
        m_error = where + QStringLiteral(": ") + m_port.errorString();
        m_port.clearError();
        qCDebug(lcDevice) << "open failed:" << m_error;
        return false;
    }
    // DTR on, RTS off, as the classic serial port objects leave them after an open.
    // Pseudo-terminals and some USB adapters have no modem lines and the exchange
    // does not use them, so a refusal here does not make the open fail.
    m_port.setDataTerminalReady(true);
    m_port.setRequestToSend(false);
    m_port.clearError();
    // Replies of one byte would otherwise wait for the driver's own timer.
    m_lowLatency = requestLowLatency(qintptr(m_port.handle()));
    qCDebug(lcDevice).noquote() << name << "opened as" << location
                                << (m_lowLatency ? "(low latency)" : "");
    return true;
}

QString QtSerialPortObject::portName() const
{
    return m_path.isEmpty() ? QStringLiteral("COM") + QString::number(m_number) : m_path;
}

void QtSerialPortObject::close()
{
    if (m_port.isOpen())
        qCDebug(lcDevice).noquote() << portName() << "closed";
    m_port.close();
    m_port.clearError();
    m_lineFailed = false;
    m_recheck = false;
}

bool QtSerialPortObject::isOpen() const
{
    return m_port.isOpen() && !m_lineFailed;
}

void QtSerialPortObject::hideInTrace(int from, int count, int total)
{
    m_hideFrom = from;
    m_hideCount = count;
    m_hideLeft = total;
    m_hideAt = 0;
}

bool QtSerialPortObject::write(const QByteArray &bytes)
{
    if (!isOpen()) {
        m_error = portName() + QStringLiteral(": port not open");
        return false;
    }
    if (bytes.isEmpty())
        return true;
    if (lcLine().isDebugEnabled()) {
        QString shown = VocardLogging::hexBytes(bytes);
        if (m_hideLeft > 0) {
            QStringList each = shown.split(QLatin1Char(' '));
            for (int i = 0; i < each.size(); ++i)
                if (const int at = m_hideAt + i; at >= m_hideFrom && at < m_hideFrom + m_hideCount)
                    each[i] = QStringLiteral("**");
            shown = each.join(QLatin1Char(' '));
        }
        qCDebug(lcLine).noquote() << portName() << "->" << shown;
    }
    if (m_hideLeft > 0) {
        m_hideAt += int(bytes.size());
        m_hideLeft = std::max(0, m_hideLeft - int(bytes.size()));
    }
    m_inWrite = true;
    const auto done = qScopeGuard([this] { m_inWrite = false; });

    if (m_port.write(bytes) != bytes.size()) {
        m_error = portName() + QStringLiteral(": ") + m_port.errorString();
        return false;
    }
    // QSerialPort only queues the bytes until the event loop runs again, and the
    // caller may be about to wait for the device's answer to exactly these bytes:
    // hand them to the driver now, waiting a bounded time if its buffer is full.
    m_port.flush();
    const QDeadlineTimer deadline(m_writeTimeoutMs);
    while (m_port.isOpen() && !m_lineFailed && m_port.bytesToWrite() > 0 && !deadline.hasExpired())
        m_port.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
    if (m_lineFailed)
        return false;
    if (m_port.bytesToWrite() > 0) {
        m_error = portName() + QStringLiteral(": the line did not take the bytes in time");
        return false;
    }
    return true;
}

QByteArray QtSerialPortObject::read(int maxBytes)
{
    if (!m_port.isOpen())
        return {};
    const QByteArray bytes = maxBytes > 0 ? m_port.read(maxBytes) : m_port.readAll();
    m_bytesTaken += quint64(bytes.size());
    if (!bytes.isEmpty())
        qCDebug(lcLine).noquote() << portName() << "<-" << VocardLogging::hexBytes(bytes);
    return bytes;
}

int QtSerialPortObject::bytesWaiting() const
{
    return m_port.isOpen() ? int(m_port.bytesAvailable()) : 0;
}

void QtSerialPortObject::discardInput()
{
    if (!m_port.isOpen())
        return;
    m_bytesTaken += quint64(m_port.bytesAvailable());
    m_port.clear(QSerialPort::Input);
    const QByteArray dropped = m_port.readAll(); // whatever the buffer still held
    if (!dropped.isEmpty())
        qCDebug(lcLine).noquote() << portName() << "<- (discarded)"
                                  << VocardLogging::hexBytes(dropped);
}

void QtSerialPortObject::setReceiveThreshold(int bytes)
{
    m_threshold = qMax(0, bytes);
    // Bytes that arrived before the threshold was raised (the rest of a frame read
    // with a smaller one) would otherwise wait for the next arrival.
    if (m_threshold > 0)
        scheduleReceiveCheck();
}

void QtSerialPortObject::onReadyRead()
{
    // waitForBytesWritten() inside write() may read and announce bytes; the caller
    // of write() must not be re-entered, so look at them from the event loop.
    if (m_inWrite)
        scheduleReceiveCheck();
    else
        checkReceived();
}

void QtSerialPortObject::scheduleReceiveCheck()
{
    if (m_checkQueued)
        return;
    m_checkQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_checkQueued = false;
            checkReceived();
        },
        Qt::QueuedConnection);
}

void QtSerialPortObject::checkReceived()
{
    if (m_emitting) {
        m_recheck = true;
        return;
    }
    if (!isOpen() || m_threshold <= 0 || m_port.bytesAvailable() < m_threshold)
        return;

    const quint64 takenBefore = m_bytesTaken;
    const quint64 openCount = m_openCount;
    m_emitting = true;
    Q_EMIT received();
    m_emitting = false;
    if (openCount != m_openCount || !isOpen())
        return;

    const bool tookSome = m_bytesTaken != takenBefore;
    const bool arrivedMeanwhile = m_recheck;
    m_recheck = false;
    if ((tookSome || arrivedMeanwhile) && m_threshold > 0 && m_port.bytesAvailable() >= m_threshold)
        scheduleReceiveCheck();
}

void QtSerialPortObject::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::WriteError
        && error != QSerialPort::ResourceError)
        return;
    if (!m_port.isOpen() || m_lineFailed)
        return;
    // A hung-up line reports a read error on every event loop turn for as long as it
    // stays open. Close it, but not from inside QSerialPort's own notification
    // handler, which still uses its buffers after this signal returns.
    m_lineFailed = true;
    m_error = portName() + QStringLiteral(": ") + m_port.errorString();
    const QString message = m_error;
    const quint64 openCount = m_openCount;
    QMetaObject::invokeMethod(
        this,
        [this, message, openCount] {
            if (openCount != m_openCount)
                return; // closed and opened again meanwhile: that open is fine
            m_port.close();
            m_port.clearError();
            Q_EMIT lineError(message);
        },
        Qt::QueuedConnection);
}
