#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QSocketNotifier;

// The master side of a pseudo-terminal pair, as a sequential QIODevice: what the
// simulator writes comes out of the other side, which the application opens as
// its serial port. readyRead is emitted whenever bytes wait; writes never block
// (what the other side has not taken yet waits here).
class PseudoTerminal : public QIODevice {
    Q_OBJECT
public:
    explicit PseudoTerminal(QObject *parent = nullptr);
    ~PseudoTerminal() override;

    // Creates the pair and opens this device on it. The other side starts raw
    // (no echo, no line editing), like a serial line. False on failure;
    // errorString() says why.
    bool create();
    // The name of the other side, e.g. /dev/pts/4.
    QString slavePath() const { return m_slavePath; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override { return m_pending.size(); }
    void close() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void flushPending();

    int m_master = -1;
    int m_slave = -1; // held open so the master never sees a hang-up between openings
    QString m_slavePath;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_pending;
};

// What the simulator program needs from the host system besides the line.
namespace SimHost {

// Points linkPath at target, replacing an earlier link there (never a file that
// is not a link). Creates the folder of the link when needed.
bool linkPort(const QString &linkPath, const QString &target, QString *error);
// Removes linkPath if it is still the link to target.
void unlinkPort(const QString &linkPath, const QString &target);
// True while the process exists.
bool processAlive(qint64 pid);
// SIGINT, SIGTERM and SIGHUP end the event loop (so the link is removed);
// SIGPIPE is ignored.
void quitOnTerminationSignals();

} // namespace SimHost
