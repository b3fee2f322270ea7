/*
 * Gives port n its Windows name, so 3 becomes "COM3".
 */
#include "device/platform/portlocation.h"

QString portSystemLocation(int number, const QString &appDir)
{
    Q_UNUSED(appDir);
    return QStringLiteral("COM") + QString::number(number);
}
