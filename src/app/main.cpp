#include "app/widgets/form1.h"
#include "app/widgets/form1layout.h"
#include "app/widgets/qtdialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vocard"));
    // The dialogs are laid out for the same small font as the window.
    QApplication::setFont(form1Font());

    QtDialogs dialogs;
    Form1::Environment env;
    env.paths = AppPaths::forRunningApplication();
    env.dialogs = &dialogs;
    Form1 window(env);
    window.show();
    return app.exec();
}
