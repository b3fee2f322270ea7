#include "device/platform/portlocation.h"

#include <QFileInfo>

// Linux has no COMn names. A link ports/COMn beside the application names the
// device for port n (a USB adapter, or the simulator's pseudo-terminal); without
// one, port n is the n-th built-in serial port.
QString portSystemLocation(int number, const QString &appDir)
{
    const QFileInfo link(appDir + QStringLiteral("/ports/COM") + QString::number(number));
    if (link.isSymLink())
        return link.symLinkTarget();
    return QStringLiteral("/dev/ttyS") + QString::number(number - 1);
}
