#pragma once

#include "base/dialogs.h"
#include "base/textfile.h"
#include "device/checkbyte.h"
#include "device/operationfeedback.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class DeviceLink;
class RecordDecoder;
class SerialPort;
class Stringhe;

// The call register download (Acquisisci) as a stop-and-wait state machine on
// MSComm1: command block, the 4-byte register answer, the start byte, then one
// 17-byte frame at a time, each answered 170 (stored, send the next) or 165
// (send it again). Timer1 repeats the last reply while a frame is overdue.
//
// Every accepted frame is in the dump and its line in the export, both flushed,
// before the reply byte goes out, so a crash or a pulled cable loses nothing that
// was acknowledged. The window and the command-line tool are two faces of this
// class: they choose the export file, then call start() or run().
class RegisterDownload : public QObject {
    Q_OBJECT
public:
    static constexpr quint8 Accept = DeviceReply::Accept;
    static constexpr quint8 Repeat = DeviceReply::Repeat;
    static constexpr int AnswerSize = 4;
    static constexpr int DefaultFrameTimeoutMs = 10000;

    enum class State {
        Idle,
        WaitingForAnswer, // command block sent, Timer3 running
        Fetching, // start byte sent, frames coming
    };

    struct Request {
        QString exportPath; // PercorsoTesto
        QString accessCode; // the text of TextPass
        int numVoci = 9; // rights entries ahead of the register in the device memory
    };

    // The decoder is kept by the owner for the whole run, so that a second
    // download goes on from the year the first one reached.
    RegisterDownload(DeviceLink &link, RecordDecoder &decoder, const Stringhe &stringhe,
        OperationFeedback &feedback, QObject *parent = nullptr);
    ~RegisterDownload() override;

    // The name the download holds the device link under.
    static QString operationName() { return QStringLiteral("download"); }

    // The save dialog of Acquisisci, opening in folder.
    static Dialogs::FileRequest exportFileRequest(const Stringhe &stringhe, const QString &folder);

    // RecordAttesi for a register answer: the 24-bit end address (bytes 0..2,
    // most significant first) less the rights images, in 16-byte records,
    // rounded toward zero. Byte 3 is not used. Negative when the address lies
    // below the register area.
    static qint32 recordsFor(const QByteArray &answer, int numVoci);

    // TextTab at the end of a download: head (the "Log:" line) followed by every
    // line of the export file with CR LF; nothing when the file cannot be read.
    static std::optional<QString> exportText(const QString &head, const QString &exportPath);

    // Starts a download (a running one gives way to it). Returns once the
    // device's answer has been handled, or the download ended before that;
    // the frames then come through the event loop, and finished() says how it
    // ended. The wait for the answer runs a nested event loop.
    void start(const Request &request);
    // start() and wait for the end: the command-line face.
    OperationOutcome run(const Request &request);
    // Ends a running download without a word (the window is closing): the
    // files are closed with what came so far, the port is closed, and
    // finished() reports Superseded.
    void stop();

    // The longest the device may go without sending a record once the start
    // byte is out (ms).
    void setFrameTimeout(int ms) { m_frameDeadline.setInterval(ms); }
    int frameTimeout() const { return m_frameDeadline.interval(); }
    // Whether the end reads the export back into TextTab (the window shows it,
    // the command-line tool has no use for it).
    void setShowExport(bool show) { m_showExport = show; }

    State state() const { return m_state; }
    bool isRunning() const { return m_state != State::Idle; }
    QString PercorsoTesto() const { return m_percorsoTesto; }
    QString PercorsoBin() const { return m_percorsoBin; }
    qint32 RecordAttesi() const { return m_recordAttesi; }
    qint32 RecordRicevuti() const { return m_recordRicevuti; }
    quint8 CodiceRisposta() const { return m_codiceRisposta; }
    OperationOutcome lastOutcome() const { return m_lastOutcome; }

    // What the register tab's text box shows: "Log:", TAB, RecordAttesi, CR LF,
    // then at the end the lines of the export, each with CR LF.
    const QString &TextTab() const { return m_textTab; }

Q_SIGNALS:
    void textTabChanged(const QString &text);
    // Once per start(): how that download ended (Superseded when a new one
    // took its place).
    void finished(OperationOutcome outcome);

private:
    SerialPort &port() const;
    void waitForAnswer(quint64 run);
    void onReceived();
    void onTimer1();
    bool InviaRisposta(bool afterFrame);
    bool storeFrame(const QByteArray &frame);
    void onFrameDeadline();
    void onLineError(const QString &message);
    void closeFiles();
    void setTextTab(const QString &text);
    void showExport();
    // Reports the records that made it, for a download that stops short.
    QString countLine() const;
    void fail(OperationOutcome outcome, const QString &message, bool showReceived);
    void end(OperationOutcome outcome);

    DeviceLink &m_link;
    RecordDecoder &m_decoder;
    const Stringhe &m_stringhe;
    OperationFeedback &m_feedback;

    State m_state = State::Idle;
    quint64 m_run = 0; // tells a nested answer wait that a new download took over
    OperationOutcome m_lastOutcome = OperationOutcome::Success;

    QString m_percorsoTesto;
    QString m_percorsoBin;
    quint8 m_codiceRisposta = Accept;
    qint32 m_recordAttesi = 0;
    qint32 m_recordRicevuti = 0;
    // The last byte sent was the start byte: a Timer1 tick must not repeat it,
    // since the device would take it as the acceptance of a frame it never sent.
    bool m_startByteLast = false;
    bool m_progressShown = false;
    bool m_showExport = true;

    QFile m_dump;
    TextFileWriter m_export;
    QString m_textTab;
    QTimer m_frameDeadline;
};
