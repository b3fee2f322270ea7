#pragma once

#include "archive/callarchive.h"
#include "archive/registerbatch.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What became of a batch given to PendingArchive::store.
struct PendingArchiveResult {
    // The batch is kept safely: on the archive, or in the pending file when the
    // server could not take it. False only when it is kept nowhere.
    bool complete = false;
    // The batch waits in the pending file (the server is away, another program
    // is sending kept-back batches, or the archive refuses it and it is set
    // aside). A command line run ends with the archive's failure code then.
    bool keptPending = false;
    RegisterArchiveResult archived; // what the archive (or the pending file) made of it
    ArchiveError serverError; // why the server did not take it
    qint64 pendingRecordsSent = 0; // records held back earlier, added to the server now
    int pendingBatchesSent = 0;
    // Batches for this archive the archive refuses: set aside now, and in all.
    int setAsideNow = 0;
    int setAside = 0;
    QString setAsideReason; // the last reason given
    QString pendingFile;

    // One line for the log, in the language of texts or in English.
    QString summary(const ExtraTexts &texts) const;
    QString summary() const;
};

// A batch as the pending file keeps it.
struct PendingBatch {
    qint64 id = 0;
    // The archive it is meant for (PendingArchive::targetOf; empty: kept by an
    // earlier Vocard that did not note it) and its name for messages.
    QString target;
    QString targetName;
    RegisterBatch batch; // records left out by list()
    qint64 records = 0;
    QDateTime keptAt; // UTC
    QString why; // why it was kept back
    bool setAside = false;
    QString reason; // set aside: why the archive refuses it
};

// The archive of a branch on a shared server, with a local file for the
// batches the server cannot take while it is away. Each batch in that file
// carries the archive and the device it is meant for and goes only there.
// Every store first sends what waits for this archive, a batch at a time, each
// removed from the file as soon as the archive has taken it; a copy recognises
// what the archive holds already, so a send cut short is simply repeated. Only
// the program holding the file's lock sends; another keeps its new batch in
// the file (or sends it straight, when nothing of its device waits) and never
// removes what it did not send.
class PendingArchive {
public:
    static QString pendingFileName() { return QStringLiteral("VocardArchive-pending.sqlite"); }
    // The archive a location names, without a password: the key a batch
    // carries. Two spellings of one server with different passwords match.
    static QString targetOf(const QString &location);

    // location: the configured archive (a server, or a SQLite file which then
    // takes every batch directly); pendingPath: the local file for the rest.
    PendingArchive(const QString &location, const QString &pendingPath,
        const CallArchive::Options &options = {});

    PendingArchiveResult store(const RegisterBatch &batch);

    // Every batch in the file, oldest first, without their records; nothing
    // (and *error) when the file cannot be read. No file: none.
    std::optional<QList<PendingBatch>> list(QString *error = nullptr);
    // Sends one batch, waiting or set aside, to the configured archive now; it
    // must be the one the batch is meant for (or the batch must not say).
    // device, when not empty, renames the batch's device first.
    PendingArchiveResult retry(qint64 id, const QString &device = {});
    // Removes one batch from the file; false (and *error) when it is not there.
    bool drop(qint64 id, QString *error = nullptr);

    // Runs after each batch sent from the file (tests act there as another program).
    void setAfterEachSent(std::function<void()> after) { m_afterEachSent = std::move(after); }

private:
    struct Sent;
    bool sendWaiting(CallArchive &server, PendingArchiveResult &result);
    bool keep(const RegisterBatch &batch, const QString &why, const QString &setAsideReason,
        PendingArchiveResult &result);
    void countSetAside(PendingArchiveResult &result);

    QString m_location;
    QString m_target;
    QString m_pendingPath;
    CallArchive::Options m_options;
    std::function<void()> m_afterEachSent;
};
