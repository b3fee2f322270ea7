#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One device the PC looks after: where it hangs and what it is. Its access
// code is never here (SecretStore keeps it).
struct DeviceEntry {
    QString name; // how the operator and vocardctl --device name it
    QString site;
    QString port = QStringLiteral("COM1"); // "COM<n>" or a device path
    int users = 8; // 8, 16 or 32
    bool model14 = false;
    quint8 config = 0;
    QString rightsFile; // the rights file it was last given
    QString archiveName; // its name in the call archive; empty: name

    QString archiveDevice() const { return archiveName.isEmpty() ? name : archiveName; }
    bool operator==(const DeviceEntry &o) const;
};

// The devices of a PC, in Devices.ini beside the settings: UTF-8 text, one
// [name] section per device with "key=value" lines under it, lines starting
// with # or ; left out. No list (no file) is the single device of the
// settings, as before there was a list.
class DeviceList {
public:
    static QString fileName() { return QStringLiteral("Devices.ini"); }

    QList<DeviceEntry> entries;

    // The entry of that name (in any case), or nullptr.
    const DeviceEntry *find(const QString &name) const;
    // Adds the entry, or replaces the one of its name.
    void put(const DeviceEntry &entry);
    bool remove(const QString &name);

    // Why the text cannot name a device of the list (also a --devices list:
    // no comma); nothing when it can.
    static std::optional<QString> checkName(const QString &name);
    // "COM<n>" (n 1 to 255, "COM" optional) or a path with a slash; nothing otherwise.
    static std::optional<QString> portOf(const QString &text);
    static bool usersOffered(int users) { return users == 8 || users == 16 || users == 32; }
    // A byte as 0..255 or 0x00..0xff.
    static std::optional<quint8> configOf(const QString &text);

    // Reads the text; what cannot be read (a line of no section, an unknown
    // key, a bad value, a second section of one name) is left out and said in
    // *problems, with its line number.
    static DeviceList parse(const QByteArray &text, QStringList *problems = nullptr);
    QByteArray text() const;

    struct Load;
    static Load read(const QString &path);
    // Through the output-file helper; false with *error.
    bool write(const QString &path, QString *error = nullptr) const;
};

struct DeviceList::Load {
    bool found = false; // the file exists
    bool readable = true; // false: it exists but cannot be read (error says why)
    QString error;
    QStringList problems;
    DeviceList list;
};
