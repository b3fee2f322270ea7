#include "ctl/archive/shared.h"
#include "ctl/commands.h"

#include <QCoreApplication>
#include <QGuiApplication>

int main(int argc, char *argv[])
{
    // The report lays out text and draws charts: that takes the GUI classes
    // (fonts, QPdfWriter), which need a platform. It never shows a window, so
    // it needs no display, nor widgets.
    if (reportRequested(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("vocardctl"));
        return vocardCtlMain(app.arguments());
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vocardctl"));
    return vocardCtlMain(app.arguments());
}
