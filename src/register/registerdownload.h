#pragma once

#include "device/deviceoperation.h"
#include "device/devicetiming.h"
#include "record/checkbyte.h"
#include "record/decodedbatch.h"
#include "register/exportwriter.h"

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class DeviceLink;
class RecordDecoder;
class SerialPort;
class Stringhe;

// The call register download (Acquisisci) on MSComm1, one stop-and-wait state
// machine: command block, the 4-byte register answer, the start byte, then one
// 17-byte frame at a time, each answered 170 (stored, send the next) or 165
// (send it again).
//
// Every accepted frame is in the dump and its line in the export, both flushed,
// before the reply byte goes out. Both files are written under partial names
// and put in place of the chosen ones only when the download completes.
//
// How frames are cut from the line:
//  - a reply is answered by one frame; bytes waiting when a reply goes out came
//    before it and cannot answer it, so they are discarded;
//  - a frame may come in pieces; a part whose bytes stopped coming for
//    staleAfter is abandoned and asked for again (165), never when bytes are
//    still coming, so the tail of a cut frame is never taken as the head of
//    the next copy (17 bytes of a rotated frame still pass the check byte);
//  - when nothing at all arrives for the repeat interval, the frame or our
//    reply was lost: 165 asks for the frame again (a repeated 170 would make
//    the device drop a record it never delivered). The device may then send
//    the frame twice (once for each reply it heard): no reply is sent while
//    an earlier one still has its frame to come, and a copy of the record just
//    stored is recognised and not stored again.
class RegisterDownload : public DeviceOperation {
    Q_OBJECT
public:
    static constexpr quint8 Accept = DeviceReply::Accept;
    static constexpr quint8 Repeat = DeviceReply::Repeat;

    enum class State {
        Idle,
        WaitingForAnswer, // command block sent, answer timeout running
        Fetching, // start byte sent, frames coming
    };
    // What the face shows for the end of the last download.
    enum class Ending {
        None,
        Completed,
        AnswerTimeout, // the ErrCod box
        PortUnavailable, // the ErrorePortaSer box
        Failed, // the detail in a warning box
        Stopped, // superseded or closed: nothing to show
    };

    struct Request {
        QString exportPath; // PercorsoTesto
        QString accessCode; // the text of TextPass
        int numVoci = 9; // rights entries ahead of the register in the device memory
        // The PC's date: when the starting year would put a call after it (a
        // day's grace), the download takes the latest year that puts none
        // there. Invalid: the year is taken as it is.
        QDate today;
        // Where the archive's series these records continue left off (asked
        // once, when every record is in): their calls then go on from its
        // years, in the export as in the archive. Unset: they start afresh.
        std::function<std::optional<SeriesEnd>(const QByteArray &records)> continuation;
    };

    // The decoder is kept by the owner for the whole run, so that a second
    // download goes on from the year the first one reached.
    RegisterDownload(DeviceLink &link, RecordDecoder &decoder, const Stringhe &stringhe,
        QObject *parent = nullptr);
    ~RegisterDownload() override;

    QString name() const override;
    bool isRunning() const override { return m_state != State::Idle; }
    // Ends a running download without a word: files kept as partial, port closed.
    void stop() override;

    // Starts a download (a running one gives way to it, reporting Superseded).
    // Returns at once; finished() says how it ended, possibly before returning.
    void start(const Request &request);

    void setReplyRepeat(int ms) { m_replyRepeatMs = ms; }
    void setAnswerTimeout(int ms) { m_answerTimer.setInterval(ms); }
    void setRecordDeadline(int ms) { m_deadline.setInterval(ms); }
    void setStaleAfter(int ms) { m_staleAfterMs = ms; }
    int replyRepeat() const { return m_replyRepeatMs; }
    int answerTimeout() const { return m_answerTimer.interval(); }
    int recordDeadline() const { return m_deadline.interval(); }
    int staleAfter() const { return m_staleAfterMs; }

    State state() const { return m_state; }
    Ending ending() const { return m_ending; }
    QString PercorsoTesto() const { return m_writer.exportPath(); }
    QString PercorsoBin() const { return m_writer.dumpPath(); }
    qint32 RecordAttesi() const { return m_recordAttesi; }
    qint32 RecordRicevuti() const { return m_recordRicevuti; }
    quint8 CodiceRisposta() const { return m_codiceRisposta; }
    // The year of the first call of the last download: the decoder's year when
    // it started, or the one taken instead so that no call falls after today.
    qint16 firstYear() const { return m_firstYear; }
    // The export holding what this download wrote: the chosen file after a
    // completed download, the partial one after a failure that kept records,
    // empty otherwise.
    QString shownExportPath() const { return m_shownExport; }
    // The 16-byte records accepted so far, back to back in the order received.
    const QByteArray &acceptedRecords() const { return m_accepted; }
    // The records of the last completed download with the dates its export
    // shows (what the archive stores); null before one completed.
    std::shared_ptr<const DecodedBatch> decodedBatch() const { return m_decoded; }

    // Tests step the clock: the timer named runs out now. False when it is not running.
    enum class TimerForTest { Answer, Repeat, Stale, Settle, Deadline };
    bool fireTimerForTest(TimerForTest which);

Q_SIGNALS:
    // The register answer came: RecordAttesi (the "Log:" line of TextTab).
    void answerReceived(qint32 recordAttesi);
    // A record was stored (16 bytes); emitted after it is on disk.
    void recordAccepted(const QByteArray &record);
    // The year chosen would have put calls after today: the first call was
    // given this year instead, in the export and for the archive (not said
    // when the years came from the archive's series).
    void startYearMoved(int year);

private:
    enum class Position {
        OnStored, // the device is on the record stored last
        AcceptOut, // our 170 for it is out, not yet known to be heard
        MovedOn, // the device has certainly gone to the next record
        Unknown, // the 170 may or may not have been heard
    };
    enum class Verdict { Stored, Copy, Rejected };

    SerialPort &port() const;
    void onReceived();
    void onAnswerTimeout();
    void onRepeatTick();
    void onStale();
    void onSettled();
    void onDeadline();
    void onLineError(const QString &message);

    void handleAnswer();
    void takeFrameBytes(const QByteArray &bytes);
    void frameEvent(const QByteArray *frame);
    Verdict judge(const QByteArray &frame);
    void replyFor(Verdict verdict);
    bool sendReply(quint8 code, bool blind);
    void complete();
    bool dateCalls();
    void fail(Ending ending, OperationOutcome outcome, const QString &message, bool keepRecords);
    void end(Ending ending, OperationOutcome outcome, const QString &detail);
    void stopTimers();
    void noteFrameStart(qint64 now);
    void answerOldestReply();
    qint64 turnaround() const;
    int repeatInterval() const;
    QString countLine() const;

    DeviceLink &m_link;
    RecordDecoder &m_decoder;
    const Stringhe &m_stringhe;

    State m_state = State::Idle;
    Ending m_ending = Ending::None;
    int m_numVoci = 9;
    QDate m_today;
    std::function<std::optional<SeriesEnd>(const QByteArray &)> m_continuation;
    std::shared_ptr<const DecodedBatch> m_decoded;
    qint16 m_startYear = 0; // the decoder's year and month when the download started
    quint8 m_startMese = 0;
    qint16 m_firstYear = 0;
    ExportWriter m_writer;
    QString m_shownExport;
    QByteArray m_accepted;

    quint8 m_codiceRisposta = Accept;
    qint32 m_recordAttesi = 0;
    qint32 m_recordRicevuti = 0;

    QByteArray m_rx; // the frame being received
    QByteArray m_lastStored; // the last stored frame
    Position m_position = Position::OnStored;
    bool m_eventAfterReply = false; // a frame event came since the last in-step reply
    bool m_repeatedSinceReply = false; // a repeat went out since the last in-step reply
    std::deque<qint64> m_unanswered; // when each reply whose frame has not come went out
    Verdict m_lastVerdict = Verdict::Rejected;

    QElapsedTimer m_clock;
    qint64 m_lastReplyMs = 0; // when the last reply went out
    qint64 m_lastByteMs = 0; // when the last byte came
    qint64 m_frameStartMs = 0; // when the first byte of the frame being received came
    // The device's longest reply-to-frame time on replies answered without a
    // repeat in between (-1: none yet), and before the first of those the time
    // from a reply to a frame that came after repeats, an upper bound.
    qint64 m_cleanTurnaroundMs = -1;
    qint64 m_roughTurnaroundMs = 0;

    int m_replyRepeatMs = DeviceTiming::ReplyRepeat;
    int m_staleAfterMs = DeviceTiming::StaleAfter;
    QTimer m_answerTimer; // Timer3's meaning: the device did not answer the block
    QTimer m_repeatTimer; // Timer1's meaning: a frame is overdue
    QTimer m_staleTimer; // a part of a frame stopped coming
    QTimer m_settleTimer; // an earlier reply's frame did not come
    QTimer m_deadline; // no record for too long: give up
};
