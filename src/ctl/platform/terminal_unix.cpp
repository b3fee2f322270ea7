#include "ctl/platform/terminal.h"

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace CtlTerminal {

namespace {

    // The terminal as it was before the echo was turned off, for a signal that ends
    // the program in the middle of the prompt (Ctrl+C): the shell must not be left
    // without echo.
    termios g_saved {};
    volatile std::sig_atomic_t g_echoOff = 0;

    constexpr int kEndingSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };
    struct sigaction g_previous[std::size(kEndingSignals)];

    void restoreAndEnd(int sig)
    {
        if (g_echoOff) {
            ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
            const ssize_t ignored = ::write(STDERR_FILENO, "\n", 1);
            (void)ignored;
        }
        // The program then ends as the signal would have ended it.
        struct sigaction fallback { };
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(sig, &fallback, nullptr);
        ::raise(sig);
    }

    void catchEndingSignals()
    {
        struct sigaction action { };
        action.sa_handler = restoreAndEnd;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &action, &g_previous[i]);
    }

    void releaseEndingSignals()
    {
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    }

} // namespace

bool stderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

std::optional<QString> readSecretLine(const QString &prompt)
{
    const bool tty = ::isatty(STDIN_FILENO) == 1;
    bool echoOff = false;
    if (tty) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        if (::tcgetattr(STDIN_FILENO, &g_saved) == 0) {
            termios quiet = g_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            catchEndingSignals();
            g_echoOff = 1;
            echoOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
            if (!echoOff) {
                g_echoOff = 0;
                releaseEndingSignals();
            }
        }
    }
    std::string line;
    bool any = false;
    for (int c = std::fgetc(stdin); c != EOF; c = std::fgetc(stdin)) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(char(c));
    }
    if (echoOff) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
        g_echoOff = 0;
        releaseEndingSignals();
    }
    if (tty) {
        std::fputc('\n', stderr); // the Enter that was not echoed
        std::fflush(stderr);
    }
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.c_str(), qsizetype(line.size()));
}

} // namespace CtlTerminal
