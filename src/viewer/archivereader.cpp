/*
 * Runs jobs one at a time on a low-priority worker thread and brings each result back to the
 * owner's thread by a queued call. read puts a job in the waiting map under a new generation and
 * wakes the worker, which takes it out, runs it and posts its result to deliver. The mutex guards
 * the two maps, the generation counter and the stop flag; location and options are set before the
 * thread starts and only read after that.
 */
#include "viewer/archivereader.h"

#include "viewer/callview.h"

#include <QMap>
#include <QPointer>
#include <QThread>
#include <condition_variable>
#include <mutex>

// What the owner and the worker share, under the mutex.
struct ArchiveReader::Shared {
    QString location;
    CallArchive::Options options;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    struct Waiting {
        quint64 generation = 0;
        Job job;
    };
    QMap<int, Waiting> waiting; // one per channel, the newest
    // An entry stays from read until deliver accepts its result, so it outlasts the one in
    // waiting; pending and idle look here for that reason.
    QMap<int, quint64> latest; // the newest generation of each channel
    quint64 nextGeneration = 1;
};

ArchiveReader::ArchiveReader(
    const QString &location, const CallArchive::Options &options, QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->location = location;
    m_shared->options = options;
    // These two override what the caller passed, whatever the other options say.
    m_shared->options.readOnly = true;
    m_shared->options.applyRetention = false;
    const std::shared_ptr<Shared> shared = m_shared;
    QPointer<ArchiveReader> owner(this);
    // The connection is opened, used and closed on the worker thread alone.
    m_thread = QThread::create([shared, owner] {
        std::unique_ptr<CallArchive> archive;
        bool openFailed = false;
        for (;;) {
            int channel = 0;
            Shared::Waiting next;
            {
                std::unique_lock<std::mutex> lock(shared->mutex);
                // The condition is tested under the lock before sleeping, so a read made before
                // the worker gets here is not missed.
                shared->wake.wait(lock, [&] { return shared->stop || !shared->waiting.isEmpty(); });
                if (shared->stop)
                    return;
                channel = shared->waiting.firstKey();
                next = shared->waiting.take(channel);
            }
            if (!archive && !openFailed) {
                archive = std::make_unique<CallArchive>(shared->options);
                if (archive->open(shared->location)) {
                    ViewerTimeouts::set(archive->database(), ViewerTimeouts::readerMs);
                } else {
                    const QString why = archive->lastError().message;
                    archive.reset();
                    openFailed = true;
                    QMetaObject::invokeMethod(
                        owner,
                        [owner, why] {
                            if (owner)
                                emit owner->openFailed(why);
                        },
                        Qt::QueuedConnection);
                }
            }
            // Stays empty when the archive did not open; it is delivered all the same, so the
            // channel stops being pending and readEnded is emitted.
            Done done;
            if (archive)
                done = next.job(*archive);
            const quint64 generation = next.generation;
            QMetaObject::invokeMethod(
                owner,
                [owner, channel, generation, done] {
                    if (owner)
                        owner->deliver(channel, generation, done);
                },
                Qt::QueuedConnection);
            // A failed opening is tried again at the next read.
            openFailed = false;
        }
    });
    m_thread->start(QThread::LowPriority);
}

ArchiveReader::~ArchiveReader()
{
    {
        const std::lock_guard<std::mutex> hold(m_shared->mutex);
        m_shared->stop = true;
        m_shared->waiting.clear();
    }
    m_shared->wake.notify_all();
    // The mutex is free again by now, as the worker needs it to see stop. Waiting here keeps the
    // owner in existence while the worker may still post to it.
    m_thread->wait();
    delete m_thread;
}

void ArchiveReader::read(int channel, Job job)
{
    {
        const std::lock_guard<std::mutex> hold(m_shared->mutex);
        const quint64 generation = m_shared->nextGeneration++;
        m_shared->latest[channel] = generation;
        m_shared->waiting[channel] = { generation, std::move(job) };
    }
    m_shared->wake.notify_all();
}

bool ArchiveReader::pending(int channel) const
{
    const std::lock_guard<std::mutex> hold(m_shared->mutex);
    return m_shared->latest.contains(channel);
}

bool ArchiveReader::idle() const
{
    const std::lock_guard<std::mutex> hold(m_shared->mutex);
    return m_shared->latest.isEmpty();
}

void ArchiveReader::deliver(int channel, quint64 generation, const Done &done)
{
    {
        const std::lock_guard<std::mutex> hold(m_shared->mutex);
        const auto it = m_shared->latest.constFind(channel);
        // With generations 1 and 2 read on one channel while 1 was running, the result of 1 finds
        // 2 here and is dropped; that of 2 passes.
        if (it == m_shared->latest.constEnd() || it.value() != generation)
            return; // superseded
        m_shared->latest.remove(channel);
    }
    // Run with the mutex released: done, or a slot on readEnded, may call read, which locks it
    // again.
    if (done)
        done();
    emit readEnded(channel);
}
