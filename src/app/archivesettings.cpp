/*
 * Keeps the call archive's settings in an INI file in the settings folder and works out from them
 * where the archive lies.
 */
#include "app/archivesettings.h"

#include "archive/callarchive.h"

#include <QDir>
#include <QSettings>

ArchiveSettings ArchiveSettings::read(const QString &settingsFolder)
{
    const QSettings ini(QDir(settingsFolder).filePath(fileName()), QSettings::IniFormat);
    ArchiveSettings s;
    s.device = ini.value(QStringLiteral("device")).toString().trimmed();
    // A missing key and one holding only blanks both read as empty text, so both give the default
    // device.
    if (s.device.isEmpty())
        s.device = CallArchive::defaultDevice();
    s.location = ini.value(QStringLiteral("location")).toString().trimmed();
    s.alertCommand = ini.value(QStringLiteral("AlertCommand")).toString().trimmed();
    return s;
}

bool ArchiveSettings::write(const QString &settingsFolder) const
{
    QSettings ini(QDir(settingsFolder).filePath(fileName()), QSettings::IniFormat);
    ini.setValue(QStringLiteral("device"), device);
    ini.setValue(QStringLiteral("location"), location);
    // sync() writes at once, so that status() can report a failed write. AlertCommand is not set
    // here, and QSettings keeps the value already in the file.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QString ArchiveSettings::archiveLocation(const QString &settingsFolder) const
{
    return location.isEmpty() ? CallArchive::defaultLocation(settingsFolder) : location;
}
