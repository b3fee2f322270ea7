#pragma once

#include "archive/callarchive.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QThread;

// Reads of the archive the window must not wait for (totals, counts), run on
// a thread of their own with a connection of their own, opened for reading
// at the first read.
//
// Reads go by channel: a new read of a channel supersedes the one before it.
// One still waiting is never run; one already running finishes and its result
// is dropped. A read is a job run on the worker's connection; what it returns
// is then run on the owner's thread, with the result the job captured.
class ArchiveReader : public QObject {
    Q_OBJECT
public:
    // The archive window's reads.
    enum Channel : int { Totals = 0, AlertCounts = 1 };
    using Done = std::function<void()>;
    using Job = std::function<Done(CallArchive &archive)>;

    ArchiveReader(
        const QString &location, const CallArchive::Options &options, QObject *parent = nullptr);
    // Waits for a read still running; those waiting are dropped.
    ~ArchiveReader() override;

    void read(int channel, Job job);
    // Whether a read of the channel has not yet given its result.
    bool pending(int channel) const;
    bool idle() const;

signals:
    // After the result of a read was given (or its job failed to open the
    // archive: then why, the message of the opening).
    void readEnded(int channel);
    void openFailed(const QString &why);

private:
    struct Shared;
    void deliver(int channel, quint64 generation, const Done &done);

    std::shared_ptr<Shared> m_shared;
    QThread *m_thread = nullptr;
};
