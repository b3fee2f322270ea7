#include "ctl/platform/terminal.h"

#include <cstdio>
#include <io.h>
#include <string>
#include <windows.h>

namespace CtlTerminal {

bool stderrIsTerminal()
{
    return ::_isatty(::_fileno(stderr)) != 0;
}

std::optional<QString> readSecretLine(const QString &prompt)
{
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD savedMode = 0;
    const bool console = ::_isatty(::_fileno(stdin)) != 0 && ::GetConsoleMode(in, &savedMode);
    bool echoOff = false;
    if (console) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        echoOff = ::SetConsoleMode(in, savedMode & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
    }
    std::string line;
    bool any = false;
    for (int c = std::fgetc(stdin); c != EOF; c = std::fgetc(stdin)) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(char(c));
    }
    if (echoOff)
        ::SetConsoleMode(in, savedMode);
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
