#pragma once

#include "ctl/exitcodes.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CtlSession;
class SerialPort;

// What a command gets when it runs: the session (options, settings, port, link)
// and its own arguments.
struct CtlRun {
    CtlSession &session;
    const QCommandLineParser &parser; // for the command's own options
    QStringList arguments; // positional arguments after the command name
};

// One action of a command that has several (archive import, archive export, ...):
// its arguments and its --help paragraph.
struct CtlAction {
    QString synopsis; // the action's name and arguments, e.g. "import DUMP.bin"
    QString description;
};

// One command of vocardctl. To add one: write cmd_<name>.cpp defining a function
// that returns its CtlCommand, declare that function below, and add it to the
// table in commands.cpp. CMake picks up cmd_*.cpp by itself.
struct CtlCommand {
    QString name;
    QString synopsis; // the arguments, e.g. "RIGHTS.tel"
    QString description; // the --help text (may hold line breaks)
    QList<CtlAction> actions; // listed in --help between the description and the options
    QList<QCommandLineOption> options; // options only this command takes
    int minArguments = 0;
    int maxArguments = 0;
    // The checks of the command's own options and arguments, before anything is
    // opened: Success, or the code for what is wrong (none: nothing to check).
    std::function<CtlExit(CtlRun &)> check;
    std::function<CtlExit(CtlRun &)> run;
};

CtlCommand portsCommand();
CtlCommand uploadCommand();
CtlCommand clockCommand();
CtlCommand resetCommand();
CtlCommand downloadCommand();
CtlCommand archiveCommand();
CtlCommand devicesCommand();
CtlCommand collectCommand();

// Every command, in the order --help lists them.
const QList<CtlCommand> &ctlCommands();

// What the tool works with; tests put their own commands and port objects in.
struct CtlEnvironment {
    QList<CtlCommand> commands = ctlCommands();
    // Makes every port object the session uses (unset: real ports).
    std::function<std::unique_ptr<SerialPort>()> makePort;
    // Stops after the checks, before the command runs.
    bool checkOnly = false;
};

// The whole tool: parses the arguments (the program name first) and runs the command.
int vocardCtlMain(const QStringList &arguments, const CtlEnvironment &environment = {});
