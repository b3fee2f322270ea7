#include "app/endsignals.h"
#include "app/widgets/form1.h"
#include "app/widgets/form1layout.h"
#include "app/widgets/qtdialogs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>
#include <csignal>

int main(int argc, char *argv[])
{
#ifdef SIGPIPE
    // A pipe chosen as an output whose reader went away fails that write
    // (EPIPE, reported), instead of ending the window.
    std::signal(SIGPIPE, SIG_IGN);
#endif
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
