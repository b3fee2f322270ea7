/*
 * Downloads the registers of several devices, grouping them by port: the devices of one port take
 * turns, while groups can work side by side. For each device a group waits for the port's lock
 * file, downloads, has the batch archived, clears the register if asked and allowed, and passes
 * through endDevice() to the next. Archive work goes through one queue, a job at a time on a
 * thread of its own, and its results are handled back on this object's thread. Operation results
 * are posted to the event loop before they are handled, so no operation is deleted inside its own
 * signal. checkEnd() emits finished() when groups and queue are both done.
 */
#include "ctl/collection.h"
#include "archive/archivekeys.h"

#include "archive/accessdetails.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "device/devicelink.h"
#include "device/registerreset.h"
#include "device/serialport.h"
#include "record/recorddecoder.h"
#include "register/registerdownload.h"
#include "viewer/viewerkeys.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QThread>

namespace {

using K = CtlKey;

// Ports are told apart as the system does: COM3 and com3 are one.
QString portKey(const QString &port)
{
    // Only names that begin with COM are folded to capitals. Other names, such as /dev/ttyS0, keep
    // their case, because there it can tell two ports apart.
    return port.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) ? port.toUpper() : port;
}

// A file name of the device's name: letters, digits and a few signs, the rest
// as "_", so that no name leads anywhere but into the folder.
QString fileStem(const QString &name)
{
    // Dots and slashes are replaced as well, so "../a" becomes "___a".
    QString out;
    for (const QChar c : name)
        out += c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')
                || c == QLatin1Char(' ')
            ? c
            : QLatin1Char('_');
    out = out.trimmed();
    // A name that is empty or only spaces has nothing left after trimming and would give a file
    // called ".txt".
    return out.isEmpty() ? QStringLiteral("device") : out;
}

} // namespace

// What one device needs while it is worked on. The order of the members matters: they are
// destroyed from the last to the first, so the operations go before the link they use, the link
// before its two ports, and the decoder after the download that reads into it.
struct Collection::Run {
    int index = 0;
    qint16 year = 0;
    std::unique_ptr<RecordDecoder> decoder;
    std::unique_ptr<SerialPort> comm1;
    std::unique_ptr<SerialPort> comm2;
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<RegisterDownload> download;
    std::unique_ptr<RegisterReset> reset;
};

// One port and the devices that share it. A group goes from idle to started to done and never
// back; run is set only while a device is being worked on, and the lock is kept from one device to
// the next.
struct Collection::Group {
    QString port;
    QList<int> waiting; // device indices, in turn
    bool started = false;
    bool done = false;
    std::unique_ptr<QLockFile> lock;
    QTimer retry;
    qint64 waitedMs = 0;
    std::unique_ptr<Run> run;
};

// m_results gets one entry per device in the same order, so one index serves both lists everywhere
// below. Devices on COM3, com3 and COM4 give two groups: the first waits with 0 and 1, the second
// with 2.
Collection::Collection(CtlSession &session, QList<Device> devices, Options options, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_options(std::move(options))
    , m_devices(std::move(devices))
{
    for (const Device &d : m_devices) {
        Result r;
        r.name = d.entry.name;
        m_results << r;
    }
    for (int i = 0; i < m_devices.size(); ++i) {
        const QString key = portKey(m_devices.at(i).entry.port);
        Group *group = nullptr;
        for (const auto &g : m_groups)
            if (g->port == key)
                group = g.get();
        if (!group) {
            // Groups are held by pointer so that their address stays the same when the list grows:
            // the timer and the operations' handlers keep a reference to their group.
            m_groups.push_back(std::make_unique<Group>());
            group = m_groups.back().get();
            group->port = key;
            group->retry.setSingleShot(true);
            group->retry.setInterval(500);
            connect(&group->retry, &QTimer::timeout, this, [this, group] { tryPort(*group); });
        }
        group->waiting << i;
    }
}

// Defined here, where Run and Group are complete types, as their unique_ptr members need that to
// delete them.
Collection::~Collection() = default;

// The name is hashed because a port such as /dev/ttyS0 has slashes that cannot stand in a file
// name. It goes through portKey() first, so that programs given COM3 and com3 meet at the same
// lock; 16 hex digits of the hash are kept.
QString Collection::lockPath(const QString &port)
{
    const QByteArray hash
        = QCryptographicHash::hash(portKey(port).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("vocard-port-%1.lock").arg(QString::fromLatin1(hash.left(16))));
}

void Collection::start()
{
    // Until this is set, stop() does nothing and checkEnd() emits nothing.
    m_running = true;
    QDir().mkpath(m_options.exportFolder);
    // Started from the event loop: finished() never comes before start() returns.
    QMetaObject::invokeMethod(
        this, [this] { startGroups(); }, Qt::QueuedConnection);
}

// Called at the start and again each time a group is done, to give its place to an idle one.
void Collection::startGroups()
{
    int active = 0;
    for (const auto &g : m_groups)
        active += g->started && !g->done ? 1 : 0;
    // A parallel of 0 or less means all groups at once. With 2 and five idle groups, the first two
    // are started and the loop leaves at the third, as long as neither of them ends at once.
    const int limit = m_options.parallel > 0 ? m_options.parallel : int(m_groups.size());
    for (const auto &g : m_groups) {
        if (m_stopping || active >= limit)
            break;
        if (g->started)
            continue;
        // Set before nextOfGroup(), which can end the group at once and come back into
        // startGroups(); that inner call must not start the same group again.
        g->started = true;
        ++active;
        nextOfGroup(*g);
    }
    // With no devices there are no groups, and this call is what brings finished().
    checkEnd();
}

// Moves the group to its next device or ends it. The lock is given up only at the end, so no other
// program that honours it gets the port between two devices.
void Collection::nextOfGroup(Group &group)
{
    group.run.reset();
    if (group.waiting.isEmpty() || m_stopping) {
        if (group.lock)
            group.lock->unlock();
        group.lock.reset();
        group.done = true;
        startGroups();
        return;
    }
    // Each device has the full waiting time, whatever the one before it used up.
    group.waitedMs = 0;
    tryPort(group);
}

void Collection::tryPort(Group &group)
{
    if (m_stopping) {
        nextOfGroup(group);
        return;
    }
    // Made once per group. The next device on the port finds it locked already and goes straight
    // to its download.
    if (!group.lock) {
        group.lock = std::make_unique<QLockFile>(lockPath(group.port));
        // Held for as long as a download of many records takes; a holder
        // that died leaves a lock QLockFile finds stale at once.
        group.lock->setStaleLockTime(24 * 3600 * 1000);
    }
    // A lock that cannot be made at all (another user's file in the way)
    // does not stop the collection: the port's exclusive opening still keeps
    // two programs off one port.
    if (!group.lock->isLocked() && !group.lock->tryLock(0)
        && group.lock->error() == QLockFile::LockFailedError) {
        const int index = group.waiting.first();
        // Said at the first failed try only, not at every retry.
        if (group.waitedMs == 0)
            Q_EMIT logLine(m_devices.at(index).entry.name,
                m_session.texts().text(K::CtlPortaOccupata).arg(group.port));
        // With a portWaitMs of 1000, the tries at about 0, 500 and 1000 ms bring waitedMs to 500,
        // 1000 and 1500, and the third gives up.
        group.waitedMs += group.retry.interval();
        if (group.waitedMs > m_options.portWaitMs) {
            // No Run exists yet, and endDevice() writes a result only through one, so the result
            // is filled in here and the device is taken off the list by hand.
            group.waiting.removeFirst();
            Result &r = m_results[index];
            r.started = r.finished = true;
            r.exit = CtlExit::PortError;
            r.cause = m_session.texts().text(K::CtlPortaOccupata).arg(group.port);
            nextOfGroup(group);
            return;
        }
        group.retry.start();
        return;
    }
    startDownload(group);
}

QString Collection::exportPathOf(int index) const
{
    QString stem = fileStem(m_devices.at(index).entry.name);
    // Two names may give one file name: the later ones are numbered.
    for (int i = 0, n = 1; i < index; ++i)
        if (fileStem(m_devices.at(i).entry.name).compare(stem, Qt::CaseInsensitive) == 0)
            stem = fileStem(m_devices.at(index).entry.name) + QStringLiteral("-%1").arg(++n);
    return QDir(m_options.exportFolder).filePath(stem + QStringLiteral(".txt"));
}

void Collection::startDownload(Group &group)
{
    // Off the waiting list from here on: the device is now known by the index in its Run.
    const int index = group.waiting.takeFirst();
    const Device &device = m_devices.at(index);
    m_results[index].started = true;
    auto run = std::make_unique<Run>();
    run->index = index;
    run->year = qint16(m_options.year);
    run->decoder = std::make_unique<RecordDecoder>(run->year);
    run->comm1 = m_session.linePort(device.entry.port);
    run->comm2 = m_session.linePort(device.entry.port);
    run->link
        = std::make_unique<DeviceLink>(*run->comm1, *run->comm2, m_session.profile().preamble);
    run->download
        = std::make_unique<RegisterDownload>(*run->link, *run->decoder, m_session.stringhe());
    RegisterDownload &download = *run->download;
    download.setReplyRepeat(m_options.repeatMs);
    download.setRecordDeadline(m_options.recordTimeoutMs);
    download.setAnswerTimeout(m_session.answerTimeoutMs());
    const QString name = device.entry.name;
    connect(&download, &DeviceOperation::logLine, this,
        [this, name](const QString &text) { Q_EMIT logLine(name, text); });
    connect(&download, &DeviceOperation::alert, this,
        [this, name](const QString &text) { Q_EMIT logLine(name, text); });
    connect(&download, &RegisterDownload::startYearMoved, this, [this, name](int year) {
        Q_EMIT logLine(name, m_session.texts().text(ArchiveKey::MessAnnoSpostato).arg(year));
    });
    connect(&download, &DeviceOperation::finished, this,
        [this, &group](OperationOutcome outcome, const QString &detail) {
            // After the operation's own handling is over.
            QMetaObject::invokeMethod(
                this,
                [this, &group, outcome, detail] { onDownloadFinished(group, outcome, detail); },
                Qt::QueuedConnection);
        });
    // Handed to the group before start(), because stop() and the queued finish handler look for
    // the download there. Moving the pointer leaves the objects where they are, so the reference
    // above stays valid.
    group.run = std::move(run);
    Q_EMIT logLine(name, m_session.texts().text(K::CtlRaccoltaInizio).arg(device.entry.port));
    const RegisterDownload::Request request { exportPathOf(index), device.code,
        device.entry.users + 1, QDate::currentDate(), {} };
    download.start(request);
}

void Collection::onDownloadFinished(Group &group, OperationOutcome outcome, const QString &detail)
{
    Run &run = *group.run;
    Result &result = m_results[run.index];
    // A record takes 16 bytes, so 160 bytes count as 10 records. Set before the outcome is looked
    // at, so a failed download also reports what it received.
    result.records = run.download->acceptedRecords().size() / 16;
    const Device &device = m_devices.at(run.index);
    if (outcome != OperationOutcome::Success) {
        run.link->closeBoth();
        // Superseded counts as our own stop only while stopping; the device is then left as not
        // finished. An ordinary failure that arrives during a stop is still recorded as a finished
        // device with its own cause.
        const bool stopped = m_stopping && outcome == OperationOutcome::Superseded;
        const QString cause = detail.isEmpty() || stopped
            ? m_session.texts().text(K::CtlRaccoltaInterrotta)
            : QString(detail).simplified();
        endDevice(group, exitFor(outcome), cause, !stopped);
        return;
    }
    // The same step as vocardctl download's, on the archive's thread.
    auto f = std::make_shared<DownloadFollowUp>();
    // The job's inputs are copied here, because its work runs on another thread and must not read
    // this object's members. The shared f carries the result back, and it is read only after that
    // thread has ended.
    const QString archiveDevice = device.entry.archiveDevice();
    const std::shared_ptr<const DecodedBatch> decoded = run.download->decodedBatch();
    const QString location = m_session.archiveLocation();
    const QString folder = m_session.settingsFolder();
    CallArchive::Options options = m_session.archiveOptions();
    const QString name = device.entry.name;
    // Said from this thread.
    options.waiting = [this, name](const QString &why) {
        QMetaObject::invokeMethod(
            this, [this, name, why] { Q_EMIT logLine(name, why + QStringLiteral("...")); },
            Qt::QueuedConnection);
    };
    const bool clear = m_options.thenClear;
    queueArchive(
        [=] {
            *f = DownloadFollowUp::run(
                true, archiveDevice, decoded, location, folder, options, clear);
        },
        [this, &group, f] { onArchived(group, *f); });
}

// Three ways on from here: not in the archive ends the device with ArchiveFailed and leaves its
// register alone; in the archive without clearing ends it at once; otherwise the register is
// cleared over the same link and onCleared() goes on.
void Collection::onArchived(Group &group, const DownloadFollowUp &f)
{
    Run &run = *group.run;
    Result &result = m_results[run.index];
    const Device &device = m_devices.at(run.index);
    Q_EMIT logLine(device.entry.name, f.archived->summary(m_session.texts()));
    const RegisterArchiveResult &a = f.archived->archived;
    if (f.inArchive()) {
        result.newCalls = a.callsAdded;
        result.alerts = a.alertsRaised;
        result.downloadId = a.downloadId;
    }
    if (!f.inArchive()) {
        // The ports are closed explicitly before endDevice(), which deletes the Run only later,
        // while the next device may open the same port at once.
        run.link->closeBoth();
        endDevice(group, CtlExit::ArchiveFailed,
            a.error.message.isEmpty() ? f.archived->summary(m_session.texts()) : a.error.message);
        return;
    }
    const QString alertsError = a.alertsError;
    // A stop that came while the batch was being archived also ends here: the calls are kept and
    // the register is not cleared.
    if (f.clear != DownloadFollowUp::Clear::Go || m_stopping) {
        run.link->closeBoth();
        if (!alertsError.isEmpty())
            endDevice(group, CtlExit::ArchiveFailed, alertsError);
        else
            endDevice(group, CtlExit::Success, QString());
        return;
    }
    // Every call of the register is in the archive: it may be cleared.
    run.reset = std::make_unique<RegisterReset>(*run.link, m_session.stringhe());
    // The reset works over the link of the download's Run, so closing the ports is left to
    // onCleared().
    m_session.setTimes(*run.reset);
    const QString name = device.entry.name;
    connect(run.reset.get(), &DeviceOperation::logLine, this,
        [this, name](const QString &text) { Q_EMIT logLine(name, text); });
    connect(run.reset.get(), &DeviceOperation::finished, this,
        [this, &group](OperationOutcome outcome, const QString &detail) {
            QMetaObject::invokeMethod(
                this, [this, &group, outcome, detail] { onCleared(group, outcome, detail); },
                Qt::QueuedConnection);
        });
    run.reset->start(device.code);
}

// A failed clearing gives the device an error code, but the calls counted in onArchived() stay in
// its result, as they are archived by then.
void Collection::onCleared(Group &group, OperationOutcome outcome, const QString &detail)
{
    Run &run = *group.run;
    run.link->closeBoth();
    const Device &device = m_devices.at(run.index);
    if (outcome != OperationOutcome::Success) {
        endDevice(group, exitFor(outcome),
            m_session.texts().text(K::CtlRegistroNonSvuotato) + QLatin1Char(' ')
                + QString(detail).simplified());
        return;
    }
    // Set before the log line is tried: the register is empty whether or not the line can be
    // written, and a refused line is only reported.
    m_results[run.index].cleared = true;
    // The access log's line, on the archive's thread too.
    const QString location = m_session.archiveLocation();
    const ExtraTexts texts = m_session.texts();
    const AccessDetails details = AccessDetails(AccessDetails::Kind::RegisterCleared)
                                      .set(QLatin1String("device"), device.entry.archiveDevice());
    auto error = std::make_shared<ArchiveError>();
    // The device ends in the follow-up, not here, so the group starts no other device until the
    // log job is over.
    queueArchive(
        [=] {
            *error = CallArchive::logOnce(
                location, AccessEntry::Action::RegisterClear, details, texts);
        },
        [this, &group, error, name = device.entry.name] {
            if (error->isError())
                Q_EMIT logLine(
                    name, m_session.texts().text(K::CtlAccessoNonAnnotato).arg(error->message));
            endDevice(group, CtlExit::Success, QString());
        });
}

// Records the result and moves the group on. The caller passes finished as false for a device cut
// short by stop().
void Collection::endDevice(Group &group, CtlExit exit, const QString &cause, bool finished)
{
    if (group.run) {
        Result &r = m_results[group.run->index];
        r.finished = finished;
        r.exit = exit;
        r.cause = cause;
        // Deleted from the event loop: this may run inside one of its signals.
        Run *done = group.run.release();
        QMetaObject::invokeMethod(
            this, [done] { delete done; }, Qt::QueuedConnection);
    }
    nextOfGroup(group);
}

void Collection::stop()
{
    if (!m_running || m_stopping)
        return;
    m_stopping = true;
    // An operation that is running is told to stop and ends through its handler; a group that only
    // waits for its port is ended at once. A group whose batch is at the archive is left alone,
    // and its follow-up sees m_stopping.
    for (const auto &g : m_groups) {
        g->retry.stop();
        g->waiting.clear();
        if (g->run && g->run->download && g->run->download->isRunning())
            g->run->download->stop();
        else if (g->run && g->run->reset && g->run->reset->isRunning())
            g->run->reset->stop();
        else if (!g->run && g->started && !g->done)
            nextOfGroup(*g);
    }
    checkEnd();
}

void Collection::checkEnd()
{
    if (!m_running)
        return;
    // A group that was never started holds up the end only while no stop is under way, since
    // startGroups() starts none after a stop.
    for (const auto &g : m_groups)
        if (!g->done && (g->started || !m_stopping))
            return;
    if (m_archiveBusy || !m_archiveQueue.isEmpty())
        return;
    // Cleared before the signal, so further calls, such as the one at the end of stop(), do not
    // emit it twice.
    m_running = false;
    Q_EMIT finished();
}

// work runs on the archive's thread and must keep off this object's members; then runs on this
// object's thread once work has ended and may use them.
void Collection::queueArchive(std::function<void()> work, std::function<void()> then)
{
    m_archiveQueue << ArchiveJob { std::move(work), std::move(then) };
    nextArchiveJob();
}

void Collection::nextArchiveJob()
{
    // One job at a time, in the order queued, so two devices that finish together do not write to
    // the archive side by side from here.
    if (m_archiveBusy || m_archiveQueue.isEmpty())
        return;
    m_archiveBusy = true;
    ArchiveJob job = m_archiveQueue.takeFirst();
    QThread *thread = QThread::create(job.work);
    connect(thread, &QThread::finished, this, [this, thread, then = job.then] {
        thread->deleteLater();
        // Freed before then(), because ending a device in there can reach checkEnd(), which holds
        // finished() back while a job counts as busy.
        m_archiveBusy = false;
        then();
        nextArchiveJob();
        checkEnd();
    });
    thread->start();
}
