#pragma once

#include "archive/archivestore.h"
#include "archive/entrynames.h"

#include <QDateTime>
#include <QStringList>
#include <optional>

class RightsTables;

// The rights sets uploaded to each device, and the names of its entries.
class RightsStore : public ArchiveStore {
public:
    using ArchiveStore::ArchiveStore;

    struct RightsSetRecord {
        qint64 id = 0;
        QString device;
        QDateTime storedAt; // UTC
        QString content; // the rights file text, lines ended by CR LF
    };
    // Keeps an uploaded set (the text of its rights file) and its entry names.
    bool storeRightsSet(const QString &device, const QString &content, const QDateTime &at);
    bool storeRightsSet(const QString &device, const RightsTables &tables, const QDateTime &at);
    std::optional<RightsSetRecord> lastRightsSet(const QString &device);
    // The entry names of a set uploaded or loaded for a device (entry 0
    // first), as of a day: a name that differs from the one the entry holds
    // holds from that day, the first an entry is given from the beginning.
    bool setEntryNames(const QString &device, const QStringList &names, const QDate &day);
    // The name each entry holds now (entry 0 first).
    QStringList entryNames(const QString &device);
    // Every name of a device (all devices: empty) with its day, in the order
    // of device, entry and day.
    std::optional<QList<EntryName>> entryNameHistory(const QString &device);
    // In place of the names of the device (of every device: empty); a name of
    // a device the archive does not hold is refused, changing nothing.
    bool setEntryNameHistory(const QList<EntryName> &names, const QString &device);

private:
    bool followEntryNames(qint64 device, const QStringList &names, int day);
};
