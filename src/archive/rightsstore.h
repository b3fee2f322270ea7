#pragma once

#include "archive/archivestore.h"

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
    // The entry names of the set last uploaded or loaded for a device (entry 0
    // first), for showing names beside user numbers.
    bool setEntryNames(const QString &device, const QStringList &names);
    QStringList entryNames(const QString &device);

private:
    bool replaceEntryNames(qint64 device, const QStringList &names);
};
