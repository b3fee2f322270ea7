/*
 * On Unix, carries SIGTERM and SIGHUP from the handler through a socket pair to the event loop,
 * where readPipe() emits endRequested. The pair and the previous handlers are process-wide, so a
 * second object alive at the same time stays inactive, with a null m_notifier. On other systems
 * the bodies are empty.
 */
#include "base/endsignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler only writes the signal's number down a socket pair (all a
// handler may safely do); the event loop reads it.
int g_pipe[2] = { -1, -1 };
struct sigaction g_previous[2];
constexpr int kSignals[2] = { SIGTERM, SIGHUP };

void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    const ssize_t written = ::write(g_pipe[0], &byte, 1);
    (void)written;
}

} // namespace

EndSignals::EndSignals(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return;
    // Programs started from this one do not inherit the pair. The write end does not block, so a
    // full buffer cannot hang the handler.
    for (int fd : g_pipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(g_pipe[0], F_SETFL, ::fcntl(g_pipe[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
}

EndSignals::~EndSignals()
{
    if (!m_notifier)
        return;
    // The old handlers return before the descriptors close, so onSignal never writes to a closed
    // one.
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    for (int &fd : g_pipe) {
        ::close(fd);
        // Back at -1, the pair can be made again by a later object.
        fd = -1;
    }
}

void EndSignals::readPipe()
{
    unsigned char byte = 0;
    // Takes one byte per activation; a second waiting signal keeps the socket readable and
    // activates the notifier again.
    if (::read(g_pipe[1], &byte, 1) == 1)
        emit endRequested(byte);
}

#else

EndSignals::EndSignals(QObject *parent)
    : QObject(parent)
{
}

EndSignals::~EndSignals() = default;

void EndSignals::readPipe() { }

#endif
