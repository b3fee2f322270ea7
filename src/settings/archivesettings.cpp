/*
 * Loads and stores the archive settings kept in one INI file. Device and location pass through
 * QSettings, while the alert command is read straight from the text of the same file. Writing sets
 * only device and location.
 */
#include "settings/archivesettings.h"

#include "archive/callarchive.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

// A value as the line holds it: QSettings would take the quotes and commas of
// a command line for its own quoting and lists.
QString rawValue(const QString &path, const char *key)
{
    // A file that cannot be opened gives the same empty string as a missing key, so no alert
    // command is the default.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString prefix = QLatin1String(key) + QLatin1Char('=');
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // The prefix includes the equals sign, so a longer key beginning with the same letters
        // does not match. The first matching line wins, whatever section it is in.
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

} // namespace

ArchiveSettings ArchiveSettings::read(const QString &settingsFolder)
{
    const QSettings ini(QDir(settingsFolder).filePath(fileName()), QSettings::IniFormat);
    ArchiveSettings s;
    s.device = ini.value(QStringLiteral("device")).toString().trimmed();
    if (s.device.isEmpty())
        s.device = CallArchive::defaultDevice();
    // Left empty on purpose when unset: archiveLocation works out the default from the folder at
    // each call.
    s.location = ini.value(QStringLiteral("location")).toString().trimmed();
    s.alertCommand = rawValue(QDir(settingsFolder).filePath(fileName()), "AlertCommand");
    return s;
}

bool ArchiveSettings::write(const QString &settingsFolder) const
{
    QSettings ini(QDir(settingsFolder).filePath(fileName()), QSettings::IniFormat);
    ini.setValue(QStringLiteral("device"), device);
    ini.setValue(QStringLiteral("location"), location);
    // Forces the write now, so that the status tested next covers the file access too.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QString ArchiveSettings::archiveLocation(const QString &settingsFolder) const
{
    return location.isEmpty() ? CallArchive::defaultLocation(settingsFolder) : location;
}
