#pragma once

#include "device/deviceprofile.h"
#include "record/checkbyte.h"
#include "record/recordframe.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>

class QIODevice;

// What the simulated device is and how it misbehaves on purpose.
struct SimulatorConfig {
    DeviceProfile profile = DeviceProfile::builtIn();
    QString accessCode = DeviceProfile::builtIn().defaultCode; // 0 to 7 decimal digits
    int users = 8; // 8, 16 or 32; the device holds users + 1 images
    bool model14 = false; // model 1.4 or later: the clock frame carries the configuration byte
    QList<QByteArray> records; // the call register, 16 bytes per record, oldest first

    int refuseEvery = 0; // K > 0: the first sending of every K-th frame goes wrong once
    int partialEvery = 0; // K > 0: every K-th download frame is first sent only in part
    int silentAfter = -1; // N >= 0: after N frames the device answers nothing more
    bool silent = false; // the device never answers
    int paceBaud = 0; // > 0: bytes move no faster than this line rate (10 bits a byte)

    // Slow and lossy devices (download frames). While the device prepares or
    // sends a frame it does not act on replies; it keeps them and acts on each
    // in turn once the frame is out, as a device with a receive buffer does.
    int frameDelayMs
        = 0; // the device waits this long before each frame (> 1000: slower than the PC's repeat)
    int splitGapMs = 0; // > 0: every frame goes out in two pieces (8 + 9 bytes) this far apart
    int loseEvery = 0; // K > 0: the first sending of every K-th frame is lost on the way to the PC
    int dropByteEvery = 0; // K > 0: the first sending of every K-th frame loses one byte on the way
    int loseReplyEvery = 0; // K > 0: every K-th reply to a frame is lost on its way to the device
    // > 0: a download that gets no byte from the PC for this long is given up,
    // and the device waits for a new command block. 0: never.
    int giveUpAfterMs = 0;

    QString stateFile; // written after every completed command, when set

    // An upload or clock setting that gets no byte for this long is given up,
    // and so is a half-received command block, so that the next block is
    // found (the PC stopped: a timeout, or a clock frame of the other model).
    // Longer than the PC's one-second resend. 0: never.
    int abandonAfterMs = 3000;
};

// The Vocard device as its serial line sees it: it waits for a command block
// (preamble, access-code digits, command byte) and then runs the register
// download, the rights upload, the register reset or the clock setting.
// It works on any open QIODevice; the tool and the line tests give it the master
// side of a pseudo-terminal. Everything is driven by readyRead and one timer.
class VocardSimulator : public QObject {
    Q_OBJECT
public:
    enum Command : quint8 { Download = 0, Upload = 1, Reset = 2, Clock = 3 };
    enum class State {
        Hunting, // looking for a command block
        DownloadWaitStart, // register answer sent, waiting for the start byte
        DownloadWaitReply, // a record frame is out, waiting for 170 or 165
        Uploading, // receiving image frames
        ClockFrame, // waiting for the clock frame
    };

    static constexpr quint8 Accept = DeviceReply::Accept;
    static constexpr quint8 Repeat = DeviceReply::Repeat;
    static constexpr int PreambleSize = 16;
    static constexpr int RecordSize = RecordFrame::RecordSize;
    static constexpr int FrameSize = RecordFrame::FrameSize;
    static constexpr int ImageSize = RecordFrame::ImageSize;
    static constexpr int FramesPerImage = ImageSize / 16;
    static constexpr int PartialFrameBytes = 8;
    // With pacing, how much earlier than the exact line timing a byte may be let
    // go: the timer counts whole ms, and two ticks keep a frame and its answer
    // from waiting for a tick each.
    static constexpr qint64 PaceLeadNs = 2'000'000;

    // The line must be open for reading and writing and must outlive the simulator.
    VocardSimulator(QIODevice *line, const SimulatorConfig &config, QObject *parent = nullptr);

    const SimulatorConfig &config() const { return m_config; }
    int numVoci() const { return m_config.users + 1; }
    int blockLength() const { return PreambleSize + int(m_code.size()) + 1; }
    State state() const { return m_state; }

    // The images as received, entry after entry (numVoci() × 512 bytes); zero
    // where no frame has arrived since the last upload began.
    QByteArray images() const { return m_images; }
    QByteArray image(int entry) const { return m_images.mid(entry * ImageSize, ImageSize); }
    int uploadFramesStored() const { return m_uploadIndex; }
    // The last accepted clock frame with its check byte; empty before the first.
    QByteArray clockFrame() const { return m_clockFrame; }
    QList<QByteArray> records() const { return m_config.records; }
    int resets() const { return m_completed[Reset]; }
    int completed(Command command) const { return m_completed[command]; }
    int ignoredBlocks() const { return m_ignoredBlocks; }
    bool isSilenced() const { return m_silenced; }
    int downloadsGivenUp() const { return m_downloadsGivenUp; }
    int repliesLost() const { return m_repliesLost; }
    // The last reply of a download was lost (the device still waits for it).
    bool lastReplyLost() const { return m_lastReplyLost; }

    // Bytes that went through the protocol (after pacing), and bytes handed to the line.
    qint64 bytesHandled() const { return m_bytesHandled; }
    qint64 bytesSent() const { return m_bytesSent; }

    // The text of the state file.
    QStringList stateReport() const;

    // Kept for the tests; the check byte itself is record/checkbyte.h.
    static quint8 xorOf(const QByteArray &bytes) { return ::xorOf(bytes); }
    static QByteArray withCheckByte(const QByteArray &data);

Q_SIGNALS:
    void commandAccepted(int command);
    void commandCompleted(int command);
    // A block with the right preamble but a wrong code or command byte.
    void blockIgnored(const QString &reason);
    // One line per exchange, for --verbose.
    void logMessage(const QString &line);

private:
    void onReadyRead();
    void consume(quint8 byte);
    void hunt(quint8 byte);
    int firstMismatch(const QByteArray &candidate) const;
    void startCommand(quint8 command);
    void finishCommand(Command command);
    void abandonCommand(quint8 byte);
    void armIdleTimer();
    void onIdle();

    void onDownloadByte(quint8 byte);
    void armGiveUpTimer();
    void onDownloadGivenUp();
    void sendRecordFrame();
    void sendFramePiece(const QByteArray &piece, bool last);
    void frameOut();
    void onUploadByte(quint8 byte);
    void onClockByte(quint8 byte);

    // A frame-related output: counts towards --silent-after.
    bool mayAnswerFrame();
    void send(const QByteArray &bytes);
    void send(quint8 byte) { send(QByteArray(1, char(byte))); }
    void writeToLine(const QByteArray &bytes);
    void pump();
    void writeStateFile();
    bool logging() const;
    void log(const QString &line);
    static QString hexBytes(const QByteArray &bytes);

    QIODevice *m_line;
    SimulatorConfig m_config;
    QByteArray m_code; // digit values 0..9

    State m_state = State::Hunting;
    QByteArray m_hunt;

    int m_recordIndex = 0; // download: record being sent
    int m_recordAttempt = 0; // download: sendings of that record so far
    bool m_frameBusy = false; // download: a frame is being prepared or sent
    QByteArray m_heldReplies; // download: replies that came meanwhile
    quint64 m_frameRun = 0; // a frame scheduled before a new command is dropped
    int m_repliesHeard = 0; // download: replies to frames that reached the device or were lost
    int m_repliesLost = 0;
    bool m_lastReplyLost = false;
    int m_downloadsGivenUp = 0;
    QTimer m_giveUpTimer;

    QByteArray m_images;
    QByteArray m_frame; // upload or clock frame being received
    int m_uploadIndex = 0; // upload: frames stored, i.e. the position of the next one
    int m_refusedPosition = -1;
    bool m_uploadStarted = false;

    QByteArray m_clockFrame;
    QTimer m_idleTimer;

    int m_completed[4] = { 0, 0, 0, 0 };
    int m_ignoredBlocks = 0;
    int m_framesAnswered = 0;
    bool m_silenced = false;
    qint64 m_bytesHandled = 0;
    qint64 m_bytesSent = 0;

    // Pacing. Every byte gets the time at which it has crossed the line; the
    // times are laid out back to back, never closer than one byte time, so the
    // rate over any stretch stays at or below the line rate, and a byte that
    // answers another is timed after it. A byte is let go when its time is
    // less than PaceLeadNs away.
    QElapsedTimer m_clock;
    QTimer m_paceTimer;
    qint64 m_byteNs = 0;
    QByteArray m_rxBytes;
    std::deque<qint64> m_rxDue;
    qint64 m_rxLast = 0;
    qint64 m_rxConsumedDue = 0;
    QByteArray m_txBytes;
    std::deque<qint64> m_txDue;
    qint64 m_txLast = 0;
    qint64 m_txReleasedDue = 0;
    bool m_pumping = false;
};
