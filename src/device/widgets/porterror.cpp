/*
 * Shows the port message as it comes, with no icon.
 */
#include "device/widgets/porterror.h"

void ErrorePortaSer(Dialogs &dialogs, const QString &message)
{
    dialogs.message(message, QString(), Dialogs::Icon::None);
}
