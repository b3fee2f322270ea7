#pragma once

#include "vocardsimulator.h"

#include <QString>
#include <QStringList>

// The command line of the simulator program.
struct SimOptions {
    SimulatorConfig config;
    QString appDir; // where ports/COMn is linked; empty: only the terminal name is printed
    int com = 1;
    QString profilePath; // the profile the preamble and default code came from
    qint64 exitWithPid = 0; // > 0: stop when that process ends
    bool verbose = false;

    QString linkPath() const;
};

struct SimOptionsResult {
    enum Action { Run, Help, Error };
    Action action = Error;
    SimOptions options;
    QString text; // the help text, or what is wrong
};

// arguments as QCoreApplication::arguments() gives them; programDir is where
// the profile is looked for when neither --profile nor --app-dir is given.
// today places generated records (they start on 1 November of the year before).
SimOptionsResult parseSimOptions(
    const QStringList &arguments, const QString &programDir, const QDate &today);
