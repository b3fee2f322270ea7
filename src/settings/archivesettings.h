#pragma once

#include <QString>

// Where the window keeps its call archive and the name it gives the device
// there: Archive.ini (UTF-8, keys "device", "location" and "AlertCommand") beside Vocard.ini,
// whose four lines stay as they are.
struct ArchiveSettings {
    QString device; // never empty: "Vocard" unless the operator named it
    QString location; // empty: the SQLite file beside the settings
    // AlertCommand: a program (and its arguments, no shell) run after a
    // download that raised alerts, their lines on its standard input.
    QString alertCommand;

    static QString fileName() { return QStringLiteral("Archive.ini"); }
    static ArchiveSettings read(const QString &settingsFolder);
    bool write(const QString &settingsFolder) const;
    // The archive to open: location, or the default file in settingsFolder.
    QString archiveLocation(const QString &settingsFolder) const;
};
