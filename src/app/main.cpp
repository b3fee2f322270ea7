#include "app/widgets/form1.h"
#include "app/widgets/qtdialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vocard"));

    QtDialogs dialogs;
    Form1::Environment env;
    env.paths = AppPaths::forRunningApplication();
    env.dialogs = &dialogs;
    Form1 window(env);
    window.show();
    return app.exec();
}
