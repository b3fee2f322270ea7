#include "ctl/platform/terminal.h"

#include <cstdio>
#include <io.h>
#include <string>
#include <windows.h>

namespace CtlTerminal {

namespace {

    // The console mode as it was before the echo was turned off, for a Ctrl+C or a
    // closed console window in the middle of the prompt.
    HANDLE g_input = nullptr;
    DWORD g_savedMode = 0;
    volatile LONG g_echoOff = 0;

    BOOL WINAPI restoreOnEnd(DWORD)
    {
        if (g_echoOff)
            ::SetConsoleMode(g_input, g_savedMode);
        return FALSE; // the default handling then ends the program
    }

} // namespace

bool stderrIsTerminal()
{
    return ::_isatty(::_fileno(stderr)) != 0;
}

std::optional<QString> readSecretLine(const QString &prompt)
{
    g_input = ::GetStdHandle(STD_INPUT_HANDLE);
    const bool console
        = ::_isatty(::_fileno(stdin)) != 0 && ::GetConsoleMode(g_input, &g_savedMode);
    bool echoOff = false;
    if (console) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        ::SetConsoleCtrlHandler(restoreOnEnd, TRUE);
        g_echoOff = 1;
        echoOff = ::SetConsoleMode(g_input, g_savedMode & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
        if (!echoOff) {
            g_echoOff = 0;
            ::SetConsoleCtrlHandler(restoreOnEnd, FALSE);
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
        ::SetConsoleMode(g_input, g_savedMode);
        g_echoOff = 0;
        ::SetConsoleCtrlHandler(restoreOnEnd, FALSE);
    }
    if (console) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.c_str(), qsizetype(line.size()));
}

} // namespace CtlTerminal
