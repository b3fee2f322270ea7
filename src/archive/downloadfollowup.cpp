#include "archive/downloadfollowup.h"

#include <QDir>

QString DownloadFollowUp::pendingPath(const QString &settingsFolder)
{
    return QDir(settingsFolder).filePath(PendingArchive::pendingFileName());
}

DownloadFollowUp DownloadFollowUp::run(bool completed, const QString &device,
    const std::shared_ptr<const DecodedBatch> &decoded, const QString &location,
    const QString &settingsFolder, const CallArchive::Options &options, bool clearAsked)
{
    DownloadFollowUp f;
    f.completed = completed && decoded;
    if (completed && decoded) {
        RegisterBatch batch;
        batch.device = device;
        batch.setDecoded(decoded);
        // A first run of an installed program may find no folder for the
        // default archive and the pending file yet.
        QDir().mkpath(settingsFolder);
        PendingArchive archive(location, pendingPath(settingsFolder), options);
        f.archived = archive.store(batch);
    }
    if (clearAsked)
        f.clear = !completed ? Clear::NotCompleted : f.inArchive() ? Clear::Go : Clear::NotArchived;
    return f;
}
