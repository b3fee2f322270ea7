#pragma once

#include <QString>

// Where the files that live beside the application are found. The window and the
// command-line tool use the folder of the running executable; tests give their own.
struct AppPaths
{
    QString appDir;

    static AppPaths forRunningApplication();

    QString file(const QString &name) const;        // appDir + separator + name
    QString settingsFile() const { return file(QStringLiteral("Vocard.ini")); }
    QString languagesDir() const { return file(QStringLiteral("Languages")); }
};
