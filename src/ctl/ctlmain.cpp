/*
 * Turns a vocardctl command line into one operation and an exit code. The options of all commands
 * go into a single parser, and the parsed line then passes a fixed row of steps: help, command
 * name, options, number of arguments, session, action, the check of the command or action, and
 * last the run. A step that refuses ends the call with its code, so the later ones never start.
 * The help text is built from the same command list that fills the parser. The outer function
 * looks at standard output only after all this is done.
 */
#include "ctl/commands.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"

#include <QSet>
#include <algorithm>

namespace {

// The text as one paragraph indented by `by` blanks and wrapped to fit 79
// columns (the line breaks of a description only wrap it).
QString indent(QString text, int by)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString pad(by, QLatin1Char(' '));
    // Room for words after the pad. With by = 6 it is 73: a line of 70 characters still takes a
    // word of 2 (70 + 1 + 2 = 73), while a word of 3 starts the next line.
    const int width = 79 - by;
    QStringList out;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A word longer than the width is not cut: it gets a line of its own and runs past column
        // 79.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            out << pad + line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // The last line is still pending when the words run out. A text without words gives one line
    // holding just the pad.
    out << pad + line;
    return out.join(QLatin1Char('\n'));
}

// Names of one letter get one dash, longer ones two: the names p and port with the value name NAME
// give "-p, --port NAME".
QString optionLine(const QCommandLineOption &o)
{
    QStringList names;
    for (const QString &n : o.names())
        names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    QString line = names.join(QStringLiteral(", "));
    if (!o.valueName().isEmpty())
        line += QLatin1Char(' ') + o.valueName();
    return line;
}

// The options --help lists (an old name kept for a while is not).
QList<QCommandLineOption> shown(const QList<QCommandLineOption> &options)
{
    // Hiding concerns the help alone: runCtl hands the unfiltered lists to the parser, so a hidden
    // option is still accepted.
    QList<QCommandLineOption> out;
    for (const QCommandLineOption &o : options)
        if (!(o.flags() & QCommandLineOption::HiddenFromHelp))
            out << o;
    return out;
}

// The help of every command, or of `only` (vocardctl archive --help), or of
// one of its actions (vocardctl archive import --help).
QString helpText(
    const QList<CtlCommand> &commands, const CtlCommand *only, const CtlAction *onlyAction)
{
    QStringList t;
    t << QStringLiteral("Usage: vocardctl COMMAND [ARGUMENTS] [OPTIONS]") << QString()
      << indent(QStringLiteral("Runs one operation of the Vocard configuration program on the "
                               "device, without a window. Every option not given is taken from "
                               "the settings of the window (Vocard.ini and Archive.ini, in the "
                               "user's folder or beside the program: see --app-dir), the "
                               "preamble and the default access code from Vocard.dev. Messages "
                               "and progress go to standard error; the access code is never "
                               "shown."),
             0)
      << QString() << QStringLiteral("Commands:");
    for (const CtlCommand &c : commands) {
        // Compared by address, as only and onlyAction point into this same list. The loops must
        // therefore go by reference; a copied element would never match.
        if (only && &c != only)
            continue;
        t << QStringLiteral("  %1%2").arg(
            c.name, c.synopsis.isEmpty() ? QString() : QLatin1Char(' ') + c.synopsis);
        t << indent(c.description, 6);
        for (const CtlAction &a : c.actions) {
            if (onlyAction && &a != onlyAction)
                continue;
            t << QStringLiteral("      %1 %2%3")
                     .arg(c.name, a.name,
                         a.synopsis.isEmpty() ? QString() : QLatin1Char(' ') + a.synopsis);
            t << indent(a.description, 10);
            for (const QCommandLineOption &o : shown(a.options)) {
                t << QStringLiteral("          %1").arg(optionLine(o));
                t << indent(o.description(), 14);
            }
        }
        // Listed even when the help is for one action, because findAction lets an action take the
        // options of its command too.
        for (const QCommandLineOption &o : shown(c.options)) {
            t << QStringLiteral("      %1").arg(optionLine(o));
            t << indent(o.description(), 10);
        }
    }
    t << QString() << QStringLiteral("Options:");
    for (const QCommandLineOption &o : CtlSession::commonOptions()) {
        t << QStringLiteral("  %1").arg(optionLine(o));
        t << indent(o.description(), 6);
    }
    // Written by hand, since runCtl adds this option to the parser itself, apart from the common
    // ones.
    t << QStringLiteral("  -h, --help") << indent(QStringLiteral("This text."), 6);
    t << QString() << QStringLiteral("Exit codes:");
    for (const CtlExitDescription &d : ctlExitDescriptions()) {
        // The text goes on under its first line, past a code of two digits too.
        const QString code = QStringLiteral("  %1  ").arg(int(d.code));
        // indent pads the first line as well, and mid cuts that pad off so the code can stand in
        // its place. Code 2 gives "  2  " and a pad of 5, code 10 gives "  10  " and a pad of 6.
        t << code + indent(d.text, int(code.size())).mid(code.size());
    }
    return t.join(QLatin1Char('\n'));
}

} // namespace

namespace {
int runCtl(const QStringList &arguments, const CtlEnvironment &environment);

// The action the first argument names, taking no option of another action; an
// unknown name is bad arguments, never another action.
CtlExit findAction(
    const CtlCommand &command, const CtlRun &run, QSet<QString> own, const CtlAction *&action)
{
    // The caller must have made sure that there is a first argument, and must pass action as null:
    // still being null after the loop is what marks the name as unknown.
    const QString name = run.arguments.first();
    QStringList names;
    for (const CtlAction &a : command.actions) {
        names << a.name;
        if (a.name == name)
            action = &a;
    }
    if (!action)
        return badArguments(CtlConsole::text(CtlKey::CtlAzioneIgnota)
                                .arg(command.name, name, names.join(QStringLiteral(", "))));
    for (const QCommandLineOption &o : command.options + action->options)
        for (const QString &n : o.names())
            own.insert(n);
    // The parser reports an option under the name that was typed, which is why own holds all the
    // names of an option and not just the first.
    for (const QString &set : run.parser.optionNames())
        if (!own.contains(set))
            return badArguments(CtlConsole::text(CtlKey::CtlNonPrende)
                                    .arg(command.name + QLatin1Char(' ') + name, set));
    return CtlExit::Success;
}
} // namespace

int vocardCtlMain(const QStringList &arguments, const CtlEnvironment &environment)
{
    const int code = runCtl(arguments, environment);
    // Output that did not arrive (a full disk, a closed pipe) is no success.
    const QString failure = CtlConsole::outputFailure();
    // A run that already failed keeps its own code, which says more than the output error. Only a
    // success is turned into FileError.
    if (code != int(CtlExit::Success) || failure.isEmpty())
        return code;
    CtlConsole::error(
        QStringLiteral("vocardctl: standard output cannot be written (%1)").arg(failure));
    return int(CtlExit::FileError);
}

namespace {

int runCtl(const QStringList &arguments, const CtlEnvironment &environment)
{
    const QList<CtlCommand> &commands = environment.commands;
    QCommandLineParser parser;
    // Makes -name mean the same as --name instead of a cluster of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("This text."));
    parser.addOption(help);
    QSet<QString> common;
    for (const QCommandLineOption &o : CtlSession::commonOptions()) {
        parser.addOption(o);
        for (const QString &n : o.names())
            common.insert(n);
    }
    // Every command's own options are known to the parser; a command refuses the
    // options of the others below.
    QSet<QString> added;
    const auto add = [&](const QList<QCommandLineOption> &options) {
        for (const QCommandLineOption &o : options)
            if (!added.contains(o.names().first())) {
                // Commands may share an option, but the parser takes a name once. The first
                // definition met is the one it parses with, so definitions with the same first
                // name must agree on whether a value follows.
                added.insert(o.names().first());
                parser.addOption(o);
            }
    };
    for (const CtlCommand &c : commands) {
        add(c.options);
        for (const CtlAction &a : c.actions)
            add(a.options);
    }

    // parse only reports an error, where process would print it and end the program itself; this
    // way the caller gets the exit code.
    if (!parser.parse(arguments))
        return int(badArguments(parser.errorText()));
    QStringList positional = parser.positionalArguments();
    // Comes before the command is checked, so --help works without a command or its arguments. An
    // unknown command name gives the help of all commands, an unknown action that of its whole
    // command.
    if (parser.isSet(help)) {
        const CtlCommand *only = nullptr;
        for (const CtlCommand &c : commands)
            if (!positional.isEmpty() && c.name == positional.first())
                only = &c;
        const CtlAction *onlyAction = nullptr;
        if (only && positional.size() > 1)
            for (const CtlAction &a : only->actions)
                if (a.name == positional.at(1))
                    onlyAction = &a;
        CtlConsole::output(helpText(commands, only, onlyAction));
        return int(CtlExit::Success);
    }
    if (positional.isEmpty())
        return int(badArguments(QStringLiteral("no command given")));
    // From here on positional holds only what follows the command name. For a command of actions
    // the action name is still in it and counts towards the minimum and maximum.
    const QString name = positional.takeFirst();
    const CtlCommand *command = nullptr;
    for (const CtlCommand &c : commands)
        if (c.name == name)
            command = &c;
    if (!command)
        return int(badArguments(QStringLiteral("unknown command %1").arg(name)));

    // A command of actions takes theirs here; each action refuses the others'
    // below, once the messages are in the operator's language.
    QSet<QString> own = common;
    for (const QCommandLineOption &o : command->options)
        for (const QString &n : o.names())
            own.insert(n);
    for (const CtlAction &a : command->actions)
        for (const QCommandLineOption &o : a.options)
            for (const QString &n : o.names())
                own.insert(n);
    for (const QString &set : parser.optionNames())
        if (!own.contains(set))
            return int(badArguments(QStringLiteral("%1 does not take --%2").arg(name, set)));
    if (positional.size() < command->minArguments)
        return int(badArguments(QStringLiteral("%1 needs %2").arg(name, command->synopsis)));
    // An action with manyArguments lifts the maximum, but only when it is the one named first.
    const bool many = !positional.isEmpty()
        && std::any_of(command->actions.begin(), command->actions.end(),
            [&](const CtlAction &a) { return a.manyArguments && a.name == positional.first(); });
    if (positional.size() > command->maxArguments && !many)
        return int(badArguments(QStringLiteral("too many arguments for %1").arg(name)));

    CtlSession session;
    if (environment.makePort)
        session.setPortMaker(environment.makePort);
    const CtlExit configured = session.configure(parser);
    if (configured != CtlExit::Success)
        return int(configured);
    CtlRun run { session, parser, positional };
    const CtlAction *action = nullptr;
    // A command of actions may also run without one (devices: the list).
    if (!command->actions.isEmpty() && !run.arguments.isEmpty()) {
        // Gets common and not own: own already holds the options of every action here, and with it
        // no option of another action would be refused.
        const CtlExit found = findAction(*command, run, common, action);
        if (found != CtlExit::Success)
            return int(found);
    }
    // The check of an action replaces that of its command; the two are not both run. Having no
    // check is allowed.
    const auto &check = action ? action->check : command->check;
    if (check) {
        const CtlExit checked = check(run);
        if (checked != CtlExit::Success)
            return int(checked);
    }
    // Everything up to the checks has been done by now, and only the run is left out.
    if (environment.checkOnly)
        return int(CtlExit::Success);
    // Without an action the command's own run is called, so a command that accepts an empty
    // argument list needs one.
    return int(action ? action->run(run) : command->run(run));
}

} // namespace
