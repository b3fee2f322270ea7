#include "app/widgets/form1.h"
#include "app/widgets/form1layout.h"
#include "app/widgets/qtdialogs.h"
#include "base/endsignals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

// --help and --version are answered before the window's application is made, so
// that they need no display (the manual page is made from --help at build time).
// Qt's own options (-platform, -style, ...) are left to QApplication.
const char *const helpText
    = "Usage: vocard [OPTIONS]\n"
      "\n"
      "The window of the Vocard configuration program: downloads the device's call\n"
      "register and keeps it in the call archive, edits and uploads each user's dialling\n"
      "rights, sets up the device over a serial port, and shows the archive's calls,\n"
      "totals, charts and alerts.\n"
      "\n"
      "Options:\n"
      "  --quit-after MS\n"
      "      Closes the window after MS milliseconds, as the operator would (the settings\n"
      "      are written): a check that the program starts and ends.\n"
      "  -h, --help\n"
      "      This text.\n"
      "  -v, --version\n"
      "      The version of the program.\n";

std::optional<int> answerBeforeWindow(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // Qt's -reverse is not -r -e -v ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption version(
        QStringList { QStringLiteral("v"), QStringLiteral("version") });
    parser.addOptions({ help, version });
    parser.parse(arguments);
    const char *text = nullptr;
    if (parser.isSet(help))
        text = helpText;
    else if (parser.isSet(version))
        text = "Vocard " VOCARD_VERSION "\n";
    if (!text)
        return std::nullopt;
    // Output that did not arrive (a full disk, a closed pipe) is no success.
    const bool written = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
    return written ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef SIGPIPE
    // A pipe chosen as an output whose reader went away fails that write
    // (EPIPE, reported), instead of ending the window.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (const std::optional<int> answered = answerBeforeWindow(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vocard"));
    QApplication::setApplicationVersion(QStringLiteral(VOCARD_VERSION));
    // The desktop entry that carries the name and icon on Linux desktops.
    QGuiApplication::setDesktopFileName(QStringLiteral("vocard"));
    QIcon icon;
    for (int size : { 16, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/icons/vocard-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // The dialogs are laid out for the same small font as the window.
    QApplication::setFont(form1Font());

    // --quit-after MS closes the window (settings written, as by the operator)
    // after that long: a check that the installed program starts and ends.
    QCommandLineParser parser;
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"),
        QStringLiteral("Close the window after MS milliseconds."), QStringLiteral("MS"));
    parser.addOption(quitAfter);
    parser.parse(QApplication::arguments());

    QtDialogs dialogs;
    Form1::Environment env;
    env.paths = AppPaths::forRunningApplication();
    env.dialogs = &dialogs;
    Form1 window(env);
    window.show();
    // A shutdown or a closed session ends the window as a close does.
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::endRequested, &window, &QWidget::close);
    bool ok = false;
    const int ms = parser.value(quitAfter).toInt(&ok);
    if (ok && ms >= 0)
        QTimer::singleShot(ms, &window, &QWidget::close);
    return app.exec();
}
