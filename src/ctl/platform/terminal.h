#pragma once

#include <QString>
#include <optional>

// What vocardctl needs from the console; one implementation per platform.
namespace CtlTerminal {

// Standard error is a terminal (a progress bar can be redrawn in place).
bool stderrIsTerminal();

// One line from standard input without its line end. When standard input is a
// terminal, the prompt goes to standard error and the typed characters are not
// echoed. Nothing at end of input.
std::optional<QString> readSecretLine(const QString &prompt);

} // namespace CtlTerminal
