#include "apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

const QString kLanguages = QStringLiteral("Languages");

// The shared data folder of an installation, seen from its bin folder.
QString installedLanguagesDir(const QString &appDir)
{
    return QDir::cleanPath(
        QDir(appDir).filePath(QStringLiteral(VOCARD_DATA_FROM_BIN "/") + kLanguages));
}

bool isDir(const QString &path)
{
    return QFileInfo(path).isDir();
}

} // namespace

AppPaths AppPaths::forRunningApplication()
{
    return forApplicationDir(QCoreApplication::applicationDirPath(), userConfigDir());
}

AppPaths AppPaths::forApplicationDir(const QString &appDir, const QString &userDir)
{
    AppPaths paths { appDir, appDir };
    // An installed layout keeps user files out of <prefix>/bin even for an
    // administrator who could write there.
    const bool installed = !isDir(paths.file(kLanguages)) && isDir(installedLanguagesDir(appDir));
    if (installed || !canWriteIn(appDir))
        paths.dataDir = userDir;
    return paths;
}

QString AppPaths::userConfigDir()
{
    // What AppConfigLocation gives for the name "Vocard", whichever program asks:
    // vocardctl runs under a name of its own but shares the window's files.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Vocard"));
}

bool AppPaths::canWriteIn(const QString &dir)
{
    if (!isDir(dir))
        return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".vocard-XXXXXX")));
    return probe.open();
}

QString AppPaths::file(const QString &name) const
{
    // QDir copes with a folder that already ends in a separator (a drive root).
    return QDir(appDir).filePath(name);
}

QString AppPaths::dataFile(const QString &name) const
{
    return dataDir.isEmpty() ? file(name) : QDir(dataDir).filePath(name);
}

QString AppPaths::readFile(const QString &name) const
{
    const QString own = dataFile(name);
    return QFileInfo::exists(own) ? own : file(name);
}

bool AppPaths::makeDataDir() const
{
    return dataDir.isEmpty() || QDir().mkpath(dataDir);
}

QString AppPaths::documentsDir() const
{
    if (dataDir.isEmpty() || QDir(dataDir) == QDir(appDir))
        return appDir;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QString AppPaths::languagesDir() const
{
    const QString beside = file(kLanguages);
    if (isDir(beside))
        return beside;
    const QString installed = installedLanguagesDir(appDir);
    // A folder that is missing is named where the program first looks for it.
    return isDir(installed) ? installed : beside;
}
