/*
 * Passes jobs from the owner to one worker thread through a queue under a mutex, and posts each
 * result back to the owner's event loop. write() queues a job, the worker runs it, and deliver()
 * runs its result and emits written(). finish() sets stop and joins the worker, which first
 * empties the queue.
 */
#include "archive/archivewriter.h"

#include <QPointer>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>

struct ArchiveWriter::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::deque<Job> waiting;
    int unfinished = 0; // given, and their results not yet given
};

ArchiveWriter::ArchiveWriter(QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    const std::shared_ptr<Shared> shared = m_shared;
    QPointer<ArchiveWriter> owner(this);
    m_thread = QThread::create([shared, owner] {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(shared->mutex);
                shared->wake.wait(lock, [&] { return shared->stop || !shared->waiting.empty(); });
                // Asked to stop, it still writes what it was given.
                if (shared->waiting.empty())
                    return;
                job = std::move(shared->waiting.front());
                shared->waiting.pop_front();
            }
            // Run with the mutex released, so write() and idle() need not wait for a long job.
            const Done done = job();
            QMetaObject::invokeMethod(
                owner,
                [owner, done] {
                    if (owner)
                        owner->deliver(done);
                },
                Qt::QueuedConnection);
        }
    });
    m_thread->start();
}

ArchiveWriter::~ArchiveWriter()
{
    finish();
    delete m_thread;
}

void ArchiveWriter::finish()
{
    if (m_thread->isFinished())
        return;
    {
        const std::lock_guard<std::mutex> hold(m_shared->mutex);
        // Set under the mutex: otherwise the worker could test the condition, miss the
        // notification and sleep on, and wait() would not return.
        m_shared->stop = true;
    }
    m_shared->wake.notify_all();
    m_thread->wait();
}

void ArchiveWriter::write(Job job)
{
    {
        const std::lock_guard<std::mutex> hold(m_shared->mutex);
        if (m_shared->stop)
            return;
        m_shared->waiting.push_back(std::move(job));
        ++m_shared->unfinished;
    }
    m_shared->wake.notify_all();
}

bool ArchiveWriter::idle() const
{
    const std::lock_guard<std::mutex> hold(m_shared->mutex);
    return m_shared->unfinished == 0;
}

void ArchiveWriter::deliver(const Done &done)
{
    {
        const std::lock_guard<std::mutex> hold(m_shared->mutex);
        // Counted down before done() runs, so a result that asks idle() no longer counts itself.
        // The mutex is free by then, so done() may also call write().
        --m_shared->unfinished;
    }
    if (done)
        done();
    emit written();
}
