#include "settings/secretstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::optional<QString> SecretStore::serviceCredential(const QString &device)
{
    const QString folder = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    if (folder.isEmpty())
        return std::nullopt;
    // The name is a device of the list (no slash can be in a file name).
    if (device.contains(QLatin1Char('/')) || device.contains(QLatin1Char('\\')))
        return std::nullopt;
    QFile file(QDir(folder).filePath(credentialName(device)));
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.read(64)).trimmed();
}
