#include "device/widgets/porterror.h"

#include "base/texthelpers.h"

void ErrorePortaSer(Dialogs &dialogs, const QString &MessErrSer)
{
    dialogs.message(FormattaStringa(MessErrSer, 55), QString(), Dialogs::Icon::None);
}
