#pragma once

#include <QString>

// Where the program finds the files it reads and puts the files it writes by
// itself (the settings, the device profile, later the archive).
//
// appDir is the folder of the running executable. The files the program writes
// go to dataDir: appDir itself when it is the program's own folder and can be
// written (a build folder, a copy on a stick, the legacy installation), else the
// user's own configuration folder (an installation under a protected folder, or
// in <prefix>/bin beside other programs). A file is read from dataDir first and,
// when it is not there, from appDir, so defaults left beside the program still
// count. The language files lie in appDir/Languages or, installed in <prefix>/bin,
// in <prefix>/share/vocard/Languages. Tests give their own folders.
struct AppPaths {
    QString appDir;
    QString dataDir = {}; // empty: appDir

    // The folders of the running program (the window and vocardctl alike).
    static AppPaths forRunningApplication();
    // The rule above for the program folder appDir; userDir is where its files
    // go when appDir is not the place for them.
    static AppPaths forApplicationDir(const QString &appDir, const QString &userDir);
    // The user's configuration folder for Vocard, the same for every program of it
    // (.config/Vocard on Linux, AppData\Local\Vocard on Windows).
    static QString userConfigDir();
    // True when a file can be created in the folder (asked by trying: folder
    // attributes do not tell it on every system).
    static bool canWriteIn(const QString &dir);

    QString file(const QString &name) const; // appDir + separator + name
    QString dataFile(const QString &name) const; // where the program writes name
    QString readFile(const QString &name) const; // dataDir's copy if there, else appDir's
    // Creates dataDir when missing; false when it cannot be made.
    bool makeDataDir() const;
    // Where the file dialogs open: appDir while the program keeps its files
    // there, else the user's documents folder.
    QString documentsDir() const;

    // The settings file's name, where the program writes it, and the copy it reads.
    static QString settingsName() { return QStringLiteral("Vocard.ini"); }
    QString settingsFile() const { return dataFile(settingsName()); }
    QString settingsToRead() const { return readFile(settingsName()); }
    QString languagesDir() const;
};
