#pragma once

#include "archive/archivestore.h"

#include <QDateTime>
#include <QList>
#include <optional>

// A download or an import the archive took, as the operator may list and take
// out again a mistaken one.
struct ArchiveBatch {
    qint64 id = 0;
    QString device;
    bool import = false; // an import of a dump (else a download)
    QString source; // the dump file of an import
    QDateTime archivedAt; // UTC
    qint64 recordsReceived = 0;
    qint64 recordsAdded = 0;
    qint64 callsAdded = 0;
    qint64 framesSkipped = 0; // a dump's frames refused (check byte, impossible user)
};

// The batches of the archive: downloads and imports, and their removal.
class BatchStore : public ArchiveStore {
public:
    using ArchiveStore::ArchiveStore;

    // Oldest first; nothing on a database error.
    std::optional<QList<ArchiveBatch>> batches();
    std::optional<ArchiveBatch> batch(qint64 id);
    // Takes a batch out again: its records, their calls, their alerts and the
    // counts of those, in one transaction with its line in the access log.
    // Refused (Kind::Refused) while a later batch continues the same records
    // of the device: that one goes first.
    bool removeBatch(qint64 id);

private:
    bool removeBatchLocked(qint64 id);
};
