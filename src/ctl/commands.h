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
    // Positional arguments after the command name; for a command of actions,
    // the action's name first.
    QStringList arguments;
};

// One action of a command that has several (archive import, archive export, ...),
// in a table of its own as the commands are (ctl/archive/actions.cpp). It takes
// only its own options; its check counts its arguments, in the operator's
// language.
struct CtlAction {
    QString name; // e.g. "import"
    QString synopsis; // its arguments, e.g. "DUMP.bin --year YEAR"
    QString description; // the --help text (may hold line breaks)
    QList<QCommandLineOption> options;
    // Takes any number of arguments (its check counts them), more than the
    // command's maxArguments.
    bool manyArguments = false;
    std::function<CtlExit(CtlRun &)> check;
    std::function<CtlExit(CtlRun &)> run;
};

// One command of vocardctl. To add one: write cmd_<name>.cpp defining a function
// that returns its CtlCommand, declare that function below, and add it to the
// table in commands.cpp. CMake picks up cmd_*.cpp by itself.
struct CtlCommand {
    QString name;
    QString synopsis; // the arguments, e.g. "RIGHTS.tel"
    QString description; // the --help text (may hold line breaks)
    // Its actions, the first argument naming one: then the action's check and
    // run stand for the command's (listed in --help between the description
    // and the options).
    QList<CtlAction> actions;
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
