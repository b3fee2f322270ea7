#pragma once

#include "archive/callarchive.h"
#include "archive/pendingarchive.h"

#include <QByteArray>
#include <QString>
#include <optional>

// What follows a register download, the same in the window and in vocardctl:
// the records of a completed download go to the call archive (or wait in the
// pending file), and a clear of the register that was asked for runs only when
// the download completed and its records are in the archive: the device cannot
// tell archived calls from newer ones.
struct DownloadFollowUp {
    enum class Clear {
        NotAsked,
        Go, // complete and archived: clear now
        NotCompleted, // the download did not complete: nothing archived, nothing cleared
        NotArchived, // complete, but the archive did not take it (or it waits)
    };

    bool completed = false;
    std::optional<PendingArchiveResult> archived; // set for a completed download
    Clear clear = Clear::NotAsked;

    bool inArchive() const { return archived && archived->complete && !archived->keptPending; }

    // Where the kept-back records of a PC wait: beside its settings.
    static QString pendingPath(const QString &settingsFolder);

    // Archives the records of a completed download with the dates its export
    // shows, and decides about the clear.
    static DownloadFollowUp run(bool completed, const QString &device,
        const std::shared_ptr<const DecodedBatch> &decoded, const QString &location,
        const QString &settingsFolder, const CallArchive::Options &options, bool clearAsked);
};
