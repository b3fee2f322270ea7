/*
 * Joins file names to the executable's folder, which Qt knows once the application object exists.
 */
#include "apppaths.h"

#include <QCoreApplication>
#include <QDir>

AppPaths AppPaths::forRunningApplication()
{
    return AppPaths{QCoreApplication::applicationDirPath()};
}

QString AppPaths::file(const QString &name) const
{
    return appDir + QLatin1Char('/') + name;
}
