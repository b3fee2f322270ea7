/*
 * Turns a command line into the run of one command and an exit code. runCtl parses the arguments,
 * finds the command by its name, refuses options and argument counts it does not take, sets up a
 * CtlSession and then calls the command's check and run, in that order. The first stage that fails
 * returns its code, so nothing after it is started. The help is put together from the same option
 * tables the parser is given, so the two cannot differ. vocardCtlMain stands around all this and
 * decides the final code once the command is done.
 */
#include "ctl/commands.h"
#include "ctl/console.h"
#include "ctl/session.h"

#include <QSet>

namespace {

// The text as one paragraph indented by `by` blanks and wrapped to fit 79
// columns (the line breaks of a description only wrap it).
QString indent(QString text, int by)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString pad(by, QLatin1Char(' '));
    // The pad counts towards the 79 columns: with `by` at 10, a line holds 69 characters of text.
    const int width = 79 - by;
    QStringList out;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the blank before the word. A word longer than the width is not split: it gets a
        // line of its own, which runs over the margin. The test for an empty line keeps such a
        // word from leaving a blank line before it.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            out << pad + line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // The last line is still open here. An empty text gives one line holding just the pad, so the
    // result is never shorter than `by` characters.
    out << pad + line;
    return out.join(QLatin1Char('\n'));
}

// Qt keeps the names without dashes, so they are put back by length: h and help become "-h,
// --help". An option that takes a value shows its value name after the names, as in "--port PORT".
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

// The help of every command, or of `only` (vocardctl archive --help).
QString helpText(const QList<CtlCommand> &commands, const CtlCommand *only)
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
        // Compares addresses, not names: `only` must point into this very list, as an equal copy
        // of the command would match nothing.
        if (only && &c != only)
            continue;
        t << QStringLiteral("  %1%2").arg(
            c.name, c.synopsis.isEmpty() ? QString() : QLatin1Char(' ') + c.synopsis);
        t << indent(c.description, 6);
        for (const CtlAction &a : c.actions) {
            t << QStringLiteral("      %1 %2").arg(c.name, a.synopsis);
            t << indent(a.description, 10);
        }
        for (const QCommandLineOption &o : c.options) {
            t << QStringLiteral("      %1").arg(optionLine(o));
            t << indent(o.description(), 10);
        }
    }
    t << QString() << QStringLiteral("Options:");
    for (const QCommandLineOption &o : CtlSession::commonOptions()) {
        t << QStringLiteral("  %1").arg(optionLine(o));
        t << indent(o.description(), 6);
    }
    t << QStringLiteral("  -h, --help") << indent(QStringLiteral("This text."), 6);
    t << QString() << QStringLiteral("Exit codes:");
    for (const CtlExitDescription &d : ctlExitDescriptions()) {
        // The text goes on under its first line, past a code of two digits too.
        const QString code = QStringLiteral("  %1  ").arg(int(d.code));
        // For code 10 the prefix is 6 characters long. indent pads every line by 6, and mid cuts
        // that pad off the first line, where the prefix takes its place.
        t << code + indent(d.text, int(code.size())).mid(code.size());
    }
    return t.join(QLatin1Char('\n'));
}

} // namespace

namespace {
int runCtl(const QStringList &arguments, const CtlEnvironment &environment);
} // namespace

int vocardCtlMain(const QStringList &arguments, const CtlEnvironment &environment)
{
    const int code = runCtl(arguments, environment);
    // Output that did not arrive (a full disk, a closed pipe) is no success.
    const QString failure = CtlConsole::outputFailure();
    // A command that failed keeps its own code even if its output was lost as well; only a success
    // is turned into FileError.
    if (code != int(CtlExit::Success) || failure.isEmpty())
        return code;
    CtlConsole::error(
        QStringLiteral("vocardctl: standard output cannot be written (%1)").arg(failure));
    return int(CtlExit::FileError);
}

namespace {

int runCtl(const QStringList &arguments, const CtlEnvironment &environment)
{
    // A reference, not a copy: the pointers to commands taken below point into the caller's list.
    const QList<CtlCommand> &commands = environment.commands;
    QCommandLineParser parser;
    // Makes "-port 3" mean "--port 3"; by default Qt would read it as the single letters p, o, r
    // and t.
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
    for (const CtlCommand &c : commands)
        for (const QCommandLineOption &o : c.options)
            if (!added.contains(o.names().first())) {
                // Commands may share an option. It is registered once, as the first command in the
                // list defines it, so commands that share a first name must agree on whether a
                // value follows.
                added.insert(o.names().first());
                parser.addOption(o);
            }

    // parse() only reports an error, where process() would end the program itself and bypass the
    // exit codes of CtlExit.
    if (!parser.parse(arguments))
        return int(badArguments(parser.errorText()));
    QStringList positional = parser.positionalArguments();
    // Comes before the test for a missing command, so --help works alone. An unknown name beside
    // it leaves `only` null and gives the full help.
    if (parser.isSet(help)) {
        const CtlCommand *only = nullptr;
        for (const CtlCommand &c : commands)
            if (!positional.isEmpty() && c.name == positional.first())
                only = &c;
        CtlConsole::output(helpText(commands, only));
        return int(CtlExit::Success);
    }
    if (positional.isEmpty())
        return int(badArguments(QStringLiteral("no command given")));
    // Takes the name out, so the counts below and the command itself see only its arguments.
    const QString name = positional.takeFirst();
    const CtlCommand *command = nullptr;
    for (const CtlCommand &c : commands)
        if (c.name == name)
            command = &c;
    if (!command)
        return int(badArguments(QStringLiteral("unknown command %1").arg(name)));

    QSet<QString> own = common;
    for (const QCommandLineOption &o : command->options)
        for (const QString &n : o.names())
            own.insert(n);
    // optionNames() gives each name as it was typed, which is why `own` holds every alias of an
    // option and not just the first.
    for (const QString &set : parser.optionNames())
        if (!own.contains(set))
            return int(badArguments(QStringLiteral("%1 does not take --%2").arg(name, set)));
    if (positional.size() < command->minArguments)
        return int(badArguments(QStringLiteral("%1 needs %2").arg(name, command->synopsis)));
    if (positional.size() > command->maxArguments)
        return int(badArguments(QStringLiteral("too many arguments for %1").arg(name)));

    // The port maker has to be set before a command first asks for the link, because the session
    // makes the ports of the link only once.
    CtlSession session;
    if (environment.makePort)
        session.setPortMaker(environment.makePort);
    const CtlExit configured = session.configure(parser);
    if (configured != CtlExit::Success)
        return int(configured);
    CtlRun run { session, parser, positional };
    // check is optional. It runs after configure(), so it can rely on the session's final values.
    if (command->check) {
        const CtlExit checked = command->check(run);
        if (checked != CtlExit::Success)
            return int(checked);
    }
    // With checkOnly the arguments, the settings and the command's own check have all been gone
    // through, but run is not called.
    if (environment.checkOnly)
        return int(CtlExit::Success);
    return int(command->run(run));
}

} // namespace
