// Everything the simulator needs from a POSIX system: the pseudo-terminal, the
// port link, the watched process and the termination signals.

#include "pseudoterminal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal(QObject *parent)
    : QIODevice(parent)
{
}

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::create()
{
    // A second create() drops the earlier pair first, so its descriptors do not leak.
    close();
    struct termios raw;
    std::memset(&raw, 0, sizeof raw);
    cfmakeraw(&raw);
    raw.c_cflag |= CREAD | CLOCAL;
    // The zeroed settings would mean speed B0, which asks a terminal to hang up, so a real speed
    // is set.
    cfsetispeed(&raw, B115200);
    cfsetospeed(&raw, B115200);
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
        // Keeps close() a no-op after a failure.
        m_master = m_slave = -1;
        return false;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { emit readyRead(); });
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // A terminal with room is writable all the time, so this notifier would fire without pause;
    // flushPending() turns it on only while bytes are left over.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PseudoTerminal::flushPending);

    // Unbuffered makes reads go straight to readData(), so waiting bytes stay in the kernel, where
    // bytesAvailable() counts them.
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    return true;
}

void PseudoTerminal::close()
{
    if (m_master < 0)
        return;
    // The notifiers go before the descriptors they watch are closed, since the system may hand the
    // same numbers out again. Output still pending is dropped.
    delete m_readNotifier;
    delete m_writeNotifier;
    m_readNotifier = m_writeNotifier = nullptr;
    ::close(m_master);
    ::close(m_slave);
    m_master = m_slave = -1;
    m_pending.clear();
    QIODevice::close();
}

qint64 PseudoTerminal::bytesAvailable() const
{
    int waiting = 0;
    if (m_master >= 0 && ::ioctl(m_master, FIONREAD, &waiting) != 0)
        waiting = 0;
    return QIODevice::bytesAvailable() + waiting;
}

qint64 PseudoTerminal::readData(char *data, qint64 maxSize)
{
    if (m_master < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::read(m_master, data, size_t(maxSize));
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        // EAGAIN: nothing waits. EIO: nobody holds the other side (cannot
        // happen while we hold it ourselves); either way there is nothing to read.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EIO)
            return 0;
        setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
}

qint64 PseudoTerminal::writeData(const char *data, qint64 size)
{
    if (m_master < 0)
        return -1;
    // New bytes join behind those still waiting, which keeps the order, and the whole size is
    // reported as taken even if the kernel accepts less for now.
    m_pending.append(data, size);
    flushPending();
    return size;
}

// The other side's input queue is small; when it is full the rest waits here
// until the application reads.
void PseudoTerminal::flushPending()
{
    while (!m_pending.isEmpty()) {
        // With 17 bytes waiting and 8 taken, 9 stay and the next turn tries them; a full queue
        // ends the loop with EAGAIN.
        const ssize_t n = ::write(m_master, m_pending.constData(), size_t(m_pending.size()));
        if (n > 0) {
            m_pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pending.isEmpty());
}

namespace SimHost {

bool linkPort(const QString &linkPath, const QString &target, QString *error)
{
    const QFileInfo info(linkPath);
    if (!QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    // exists() follows links, so a dangling one left by a simulator that was killed counts as
    // absent and is replaced below.
    if (info.exists() && !info.isSymLink()) {
        *error = QStringLiteral("%1 exists and is not a link; not replacing it").arg(linkPath);
        return false;
    }
    // Made aside and renamed over the old one, so a scanning application never
    // finds the port missing.
    const QByteArray finalName = QFile::encodeName(linkPath);
    // The process id keeps two running simulators from sharing a temporary name. As it lies in the
    // same folder, the rename stays within one file system and is atomic.
    const QByteArray tempName = finalName + ".new" + QByteArray::number(qint64(::getpid()));
    ::unlink(tempName.constData());
    if (::symlink(QFile::encodeName(target).constData(), tempName.constData()) != 0
        || ::rename(tempName.constData(), finalName.constData()) != 0) {
        *error = QStringLiteral("cannot link %1 to %2: %3")
                     .arg(linkPath, target, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(tempName.constData());
        return false;
    }
    return true;
}

void unlinkPort(const QString &linkPath, const QString &target)
{
    const QByteArray name = QFile::encodeName(linkPath);
    char buffer[4096];
    // readlink() adds no terminator, hence the spare byte. It fails for a missing name or an
    // ordinary file, and both are left alone.
    const ssize_t n = ::readlink(name.constData(), buffer, sizeof buffer - 1);
    if (n < 0)
        return;
    buffer[n] = '\0';
    // Another simulator may have taken the name over meanwhile: leave its link.
    if (QFile::decodeName(buffer) == target)
        ::unlink(name.constData());
}

bool processAlive(qint64 pid)
{
    // kill() takes 0 and negative numbers as groups of processes, so they must not reach it.
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only checks; EPERM means that the process exists but may not
    // be signalled by this user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

namespace {
    int signalPipe[2] = { -1, -1 };

    // A handler may call only async-signal-safe functions. write() is one and
    // QCoreApplication::quit() is not, so a byte wakes the event loop, which then quits.
    void onSignal(int)
    {
        const char c = 1;
        const ssize_t ignored = ::write(signalPipe[1], &c, 1);
        (void)ignored;
    }
} // namespace

void quitOnTerminationSignals()
{
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    // The application object must exist by now. A signal that comes before exec() leaves its byte
    // in the socket, and the loop quits once it runs.
    auto *notifier
        = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char c;
        const ssize_t ignored = ::read(signalPipe[0], &c, 1);
        (void)ignored;
        QCoreApplication::quit();
    });
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : { SIGINT, SIGTERM, SIGHUP })
        ::sigaction(s, &action, nullptr);
    // A log reader that went away must not take the device with it.
    ::signal(SIGPIPE, SIG_IGN);
}

} // namespace SimHost
