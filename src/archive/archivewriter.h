#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QThread;

// Writes to the archive the window must not wait for (a download's calls, their
// alerts and the retention that follows), run one after the other on a thread
// of their own. A job opens what it writes to itself, on that thread (a
// connection belongs to the thread that opened it). What a job returns is
// then run on the owner's thread. No write is ever dropped: the owner's end
// waits for every job it was given.
class ArchiveWriter : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    using Job = std::function<Done()>;

    explicit ArchiveWriter(QObject *parent = nullptr);
    // Runs every job still waiting, then stops; their results are dropped.
    ~ArchiveWriter() override;

    void write(Job job);
    // Whether every job given has ended and given its result.
    bool idle() const;
    // Runs every job given, without their results (the program is ending).
    void finish();

signals:
    // After the result of a job was given.
    void written();

private:
    struct Shared;
    void deliver(const Done &done);

    std::shared_ptr<Shared> m_shared;
    QThread *m_thread = nullptr;
};
