#include "device/platform/portlocation.h"

#include "base/apppaths.h"

#include <QFileInfo>

// Linux has no COMn names. A link ports/COMn beside the application, or in the
// user's Vocard folder (an installed program cannot have one beside it), names the
// device for port n (a USB adapter, or the simulator's pseudo-terminal); without
// one, port n is the n-th built-in serial port.
QString portSystemLocation(int number, const QString &appDir)
{
    const QString name = QStringLiteral("/ports/COM") + QString::number(number);
    for (const QString &dir : { appDir, AppPaths::userConfigDir() }) {
        const QFileInfo link(dir + name);
        if (link.isSymLink())
            return link.symLinkTarget();
    }
    return QStringLiteral("/dev/ttyS") + QString::number(number - 1);
}
