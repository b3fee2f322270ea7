#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of a file as they are on disk; "<missing>" when it cannot be read,
// so a comparison with expected contents says what went wrong.
inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
