#pragma once

#include <QByteArray>
#include <QString>

// The values the device itself fixes: the 16-byte preamble that opens every
// command block and the access code a new device ships with. They are read from
// the small profile file "Vocard.dev" beside the application, so a device with
// other values needs no new build:
//   line 1: the 16 preamble bytes in hexadecimal, separated by blanks
//   line 2: the default access code, four decimal digits
// A missing file, or a line that does not hold a valid value, gives the
// built-in value of that line.
struct DeviceProfile {
    QByteArray preamble; // always 16 bytes
    QString defaultCode; // always 4 decimal digits

    static DeviceProfile builtIn();
    static DeviceProfile load(const QString &path);
    static QString fileName() { return QStringLiteral("Vocard.dev"); }

    // The file text for these values (used to write a profile for the simulator).
    QStringList toLines() const;
};
