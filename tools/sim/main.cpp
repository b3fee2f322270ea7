/*
 * Runs the simulated device as a command-line program: options are parsed, a pseudo-terminal is
 * created, the simulator is attached to it, and the event loop serves it until something asks to
 * quit. The port link is made once the terminal exists and removed after the loop, so the early
 * returns leave no link behind. The exit code is 0 for help, 2 for bad options, 1 when setting up
 * fails and otherwise the loop's own.
 */
#include "pseudoterminal.h"
#include "simoptions.h"
#include "vocardsimulator.h"

#include <QCoreApplication>
#include <QDate>
#include <QTimer>

#include <cstdio>

namespace {

void print(FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    // When the output is a pipe, stdio holds text back until its buffer fills; the flush lets a
    // waiting reader see the line at once.
    std::fflush(to);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vocard-sim"));

    const SimOptionsResult parsed = parseSimOptions(
        app.arguments(), QCoreApplication::applicationDirPath(), QDate::currentDate());
    if (parsed.action == SimOptionsResult::Help) {
        print(stdout, parsed.text);
        return 0;
    }
    if (parsed.action == SimOptionsResult::Error) {
        print(stderr, QStringLiteral("vocard-sim: %1 (see --help)").arg(parsed.text));
        return 2;
    }
    const SimOptions &options = parsed.options;
    if (options.exitWithPid > 0 && !SimHost::processAlive(options.exitWithPid)) {
        print(stderr,
            QStringLiteral("vocard-sim: process %1 does not exist").arg(options.exitWithPid));
        return 1;
    }

    // Declared before the simulator, which is given its address, so that the simulator is
    // destroyed first.
    PseudoTerminal line;
    if (!line.create()) {
        print(stderr,
            QStringLiteral("vocard-sim: cannot create a pseudo-terminal: %1")
                .arg(line.errorString()));
        return 1;
    }
    VocardSimulator simulator(&line, options.config);
    if (options.verbose)
        QObject::connect(&simulator, &VocardSimulator::logMessage,
            [](const QString &l) { print(stderr, QStringLiteral("vocard-sim: %1").arg(l)); });

    QString link;
    if (!options.appDir.isEmpty()) {
        QString error;
        if (!SimHost::linkPort(options.linkPath(), line.slavePath(), &error)) {
            print(stderr, QStringLiteral("vocard-sim: %1").arg(error));
            return 1;
        }
        link = options.linkPath();
    }
    SimHost::quitOnTerminationSignals();

    QTimer watch;
    if (options.exitWithPid > 0) {
        QObject::connect(&watch, &QTimer::timeout, &app, [&] {
            if (!SimHost::processAlive(options.exitWithPid))
                QCoreApplication::quit();
        });
        // Polling notices the end within about a quarter of a second; waitpid() would not do, as
        // the process need not be a child of this one.
        watch.start(250);
    }

    const SimulatorConfig &c = options.config;
    print(stdout,
        QStringLiteral("vocard-sim: COM%1 is %2%3; %4 users, %5, access code %6, %7 records")
            .arg(options.com)
            .arg(line.slavePath())
            .arg(link.isEmpty() ? QString() : QStringLiteral(" (linked as %1)").arg(link))
            .arg(c.users)
            .arg(c.model14 ? QStringLiteral("model 1.4") : QStringLiteral("older model"))
            .arg(c.accessCode.isEmpty() ? QStringLiteral("empty") : c.accessCode)
            .arg(c.records.size()));

    const int rc = app.exec();
    if (!link.isEmpty())
        SimHost::unlinkPort(link, line.slavePath());
    return rc;
}
