#pragma once

#include "ctl/exitcodes.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class CtlSession;

// What a command gets when it runs: the session (options, settings, port, link)
// and its own arguments.
struct CtlRun {
    CtlSession &session;
    const QCommandLineParser &parser; // for the command's own options
    QStringList arguments; // positional arguments after the command name
};

// One command of vocardctl. To add one: write cmd_<name>.cpp defining a function
// that returns its CtlCommand, declare that function below, and add it to the
// table in commands.cpp. CMake picks up cmd_*.cpp by itself.
struct CtlCommand {
    QString name;
    QString synopsis; // the arguments, e.g. "RIGHTS.tel"
    QString description; // the --help text (may hold line breaks)
    QList<QCommandLineOption> options; // options only this command takes
    int minArguments = 0;
    int maxArguments = 0;
    std::function<CtlExit(CtlRun &)> run;
};

CtlCommand portsCommand();
CtlCommand uploadCommand();
CtlCommand clockCommand();
CtlCommand resetCommand();
CtlCommand downloadCommand();
CtlCommand archiveCommand();

// Every command, in the order --help lists them.
const QList<CtlCommand> &ctlCommands();

// The whole tool: parses the arguments (the program name first) and runs the command.
int vocardCtlMain(const QStringList &arguments);
