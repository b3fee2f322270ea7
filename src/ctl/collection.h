#pragma once

#include "archive/downloadfollowup.h"
#include "ctl/exitcodes.h"
#include "device/operationfeedback.h"
#include "settings/devicelist.h"

#include <QList>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class CtlSession;
class DeviceLink;
class RecordDecoder;
class RegisterDownload;
class RegisterReset;
class SerialPort;

// The register of every device of a list downloaded and archived, as
// vocardctl download does it for one: the devices of one port in turn, those
// of different ports side by side (at most `parallel` ports at once). A
// device that fails is told and the others go on. A state machine: it reacts
// to its operations' signals and its timers, never waits.
//
// Two collections never open one port at once: each holds a lock file per
// port (in the system's temporary folder) while a device on it is asked,
// waiting its turn behind the other. The archive is written on a thread of
// its own, one batch at a time, so that the downloads under way go on.
class Collection : public QObject {
    Q_OBJECT
public:
    struct Options {
        int parallel = 0; // ports at once; 0: every port
        bool thenClear = false;
        int year = 0;
        int repeatMs = 0;
        int recordTimeoutMs = 0;
        QString exportFolder; // each device's export and dump: NAME.txt, NAME.bin
        int portWaitMs = 10 * 60000; // for a port another collection holds
    };
    struct Device {
        DeviceEntry entry;
        QString code;
    };
    // How each device's collection went.
    struct Result {
        QString name;
        bool started = false;
        bool finished = false;
        CtlExit exit = CtlExit::Success;
        QString cause; // why it failed, empty when it did not
        qint64 records = 0; // received
        qint64 newCalls = 0; // new in the archive
        qint64 alerts = 0;
        qint64 downloadId = 0;
        bool cleared = false;
    };

    Collection(
        CtlSession &session, QList<Device> devices, Options options, QObject *parent = nullptr);
    ~Collection() override;

    void start();
    // Ends every download under way (an archive write under way completes);
    // finished() follows once nothing runs.
    void stop();
    bool isRunning() const { return m_running; }
    const QList<Result> &results() const { return m_results; }
    // The lock file of a port (tests hold one to stand in for another collection).
    static QString lockPath(const QString &port);

Q_SIGNALS:
    // A line about a device, for standard error.
    void logLine(const QString &device, const QString &text);
    void finished();

private:
    struct Group; // the devices of one port, in turn
    struct Run; // the device being asked on a port

    void startGroups();
    void nextOfGroup(Group &group);
    void tryPort(Group &group);
    void startDownload(Group &group);
    void onDownloadFinished(Group &group, OperationOutcome outcome, const QString &detail);
    void onArchived(Group &group, const DownloadFollowUp &f);
    void onCleared(Group &group, OperationOutcome outcome, const QString &detail);
    void endDevice(Group &group, CtlExit exit, const QString &cause, bool finished = true);
    void checkEnd();
    // The archive's writes, one at a time on a thread of their own; then runs
    // in this thread's event loop.
    void queueArchive(std::function<void()> work, std::function<void()> then);
    void nextArchiveJob();
    QString exportPathOf(int index) const;

    CtlSession &m_session;
    Options m_options;
    QList<Device> m_devices;
    QList<Result> m_results;
    std::vector<std::unique_ptr<Group>> m_groups;
    struct ArchiveJob {
        std::function<void()> work;
        std::function<void()> then;
    };
    QList<ArchiveJob> m_archiveQueue;
    bool m_archiveBusy = false;
    bool m_running = false;
    bool m_stopping = false;
};
