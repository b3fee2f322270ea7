#pragma once

// A pseudo-terminal standing in for the device end of a serial line (Linux only):
// the port object under test opens the slave side by its path, the test talks
// through the master side.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class PtyPeer {
public:
    PtyPeer()
    {
        termios raw {};
        cfmakeraw(&raw);
        int slave = -1;
        char name[256] = {};
        if (::openpty(&m_master, &slave, name, &raw, nullptr) != 0) {
            m_master = -1;
            return;
        }
        // The port object opens the slave by name; keep no descriptor of it here,
        // so closing the master is the only hang-up the port sees.
        ::close(slave);
        m_slavePath = QString::fromLocal8Bit(name);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPeer() { hangUp(); }
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }

    bool send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (m_master >= 0 && done < bytes.size()) {
            const ssize_t n
                = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                return false;
            done += n;
        }
        return done == bytes.size();
    }

    // What the port sent, waiting (in poll, not in the event loop) until `count`
    // bytes came or the time is up.
    QByteArray receive(int count, int timeoutMs = 2000)
    {
        QByteArray got;
        const QDeadlineTimer deadline(timeoutMs);
        while (m_master >= 0 && got.size() < count && !deadline.hasExpired()) {
            pollfd p { m_master, POLLIN, 0 };
            if (::poll(&p, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
                continue;
            char buf[256];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0)
                got.append(buf, int(n));
            else if (!(p.revents & POLLIN))
                break;
        }
        return got;
    }

    // Whether this process still has the slave side open (a port object that
    // claims to be closed but kept its descriptor).
    bool slaveHeldOpen() const
    {
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &fd :
            fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(m_slavePath))
                return true;
        }
        return false;
    }

    // The peer goes away, as when the cable is pulled.
    void hangUp()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_slavePath;
};
