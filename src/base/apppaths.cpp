#include "apppaths.h"

#include <QCoreApplication>
#include <QDir>

AppPaths AppPaths::forRunningApplication()
{
    return AppPaths{QCoreApplication::applicationDirPath()};
}

QString AppPaths::file(const QString &name) const
{
    // QDir copes with a folder that already ends in a separator (a drive root).
    return QDir(appDir).filePath(name);
}
