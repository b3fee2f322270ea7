#pragma once

#include "archive/callarchive.h"
#include "archive/registerbatch.h"

#include <QString>

// What became of a batch given to PendingArchive::store.
struct PendingArchiveResult {
    // The batch is kept safely: on the archive, or in the pending file when the
    // server could not take it. False only when it is kept nowhere.
    bool complete = false;
    // The server could not be reached: the batch waits in the pending file. A
    // command line run ends with the archive's failure code then.
    bool keptPending = false;
    RegisterArchiveResult archived; // what the archive (or the pending file) made of it
    ArchiveError serverError; // why the server did not take it
    qint64 pendingRecordsSent = 0; // records held back earlier, added to the server now
    QString pendingFile;

    // One line for the log, in the language of texts or in English.
    QString summary(const ExtraTexts &texts) const;
    QString summary() const;
};

// The archive of a branch on a shared server, with a local file for the
// batches the server cannot take while it is away. Every store first sends
// what is pending, then the new batch; a copy recognises what the server holds
// already, so a send cut short is simply repeated.
class PendingArchive {
public:
    static QString pendingFileName() { return QStringLiteral("VocardArchive-pending.sqlite"); }

    // location: the configured archive (a server, or a SQLite file which then
    // takes every batch directly); pendingPath: the local file for the rest.
    PendingArchive(const QString &location, const QString &pendingPath,
        const CallArchive::Options &options = {});

    PendingArchiveResult store(const RegisterBatch &batch);

private:
    QString m_location;
    QString m_pendingPath;
    CallArchive::Options m_options;
};
