#pragma once

#include "archive/archivestore.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <optional>

// The devices the archive knows and what it knows of their last actions.
class DeviceStore : public ArchiveStore {
public:
    using ArchiveStore::ArchiveStore;

    // By name; empty (and lastError) on a database error.
    QStringList devices();
    // Notes that the device's clock was set (the device taken in if new).
    bool noteClockSet(const QString &device, const QDateTime &at);
    // Times are UTC and invalid where there was none.
    struct DeviceActivity {
        bool known = false; // the archive holds the device
        QDateTime lastDownload; // of the register (imports of dumps are not downloads)
        qint64 lastDownloadRecords = 0;
        qint64 lastDownloadCalls = 0; // the calls it added
        QDateTime lastUpload; // of rights
        QDateTime lastClock;
        qint64 recentCalls = 0; // calls made in the 30 days up to today
    };
    static constexpr int RecentDays = 30;
    // Nothing on a database error; an archive of a version that did not yet
    // note clock settings gives no clock time.
    std::optional<DeviceActivity> deviceActivity(const QString &device, const QDate &today);
};
