#include "register/registerdownload.h"

#include "base/texthelpers.h"
#include "device/checkbyte.h"
#include "device/chiave.h"
#include "device/devicelink.h"
#include "device/portscan.h"
#include "device/serialport.h"
#include "lang/stringhe.h"
#include "register/recorddecoder.h"

#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <optional>

namespace {

// Texts of the cases the language files have no key for: Italian, then English,
// as the window's other fixed messages.
QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString cannotCreateText(const QString &path)
{
    return QStringLiteral("Impossibile creare il file '%1'.\r\nThe file '%1' cannot be created.")
        .arg(shownPath(path));
}

QString cannotWriteText(const QString &path)
{
    return QStringLiteral("Impossibile scrivere nel file '%1': acquisizione interrotta.\r\n"
                          "The file '%1' could not be written: download stopped.")
        .arg(shownPath(path));
}

QString noRecordText(int seconds)
{
    return QStringLiteral(
        "Il dispositivo non invia record da %1 secondi: acquisizione interrotta.\r\n"
        "The device has sent no record for %1 seconds: download stopped.")
        .arg(seconds);
}

QString lineFailedText(const QString &reason)
{
    return QStringLiteral("Collegamento seriale interrotto: acquisizione interrotta.\r\n"
                          "The serial line failed: download stopped.\r\n%1")
        .arg(reason);
}

QString belowRegisterText(const QByteArray &answer)
{
    const QString address = Hex(quint8(answer.at(0)), 2) + Hex(quint8(answer.at(1)), 2)
        + Hex(quint8(answer.at(2)), 2);
    return QStringLiteral(
        "Risposta del dispositivo non valida (indirizzo %1h prima del registro) - "
        "Invalid device answer (address %1h lies before the register)")
        .arg(address);
}

QString busyText(const QString &operation)
{
    return QStringLiteral("Acquisizione rifiutata: operazione in corso (%1) - "
                          "Download refused: another device operation is under way (%1)")
        .arg(operation);
}

} // namespace

RegisterDownload::RegisterDownload(DeviceLink &link, RecordDecoder &decoder,
    const Stringhe &stringhe, OperationFeedback &feedback, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_decoder(decoder)
    , m_stringhe(stringhe)
    , m_feedback(feedback)
{
    m_frameDeadline.setSingleShot(true);
    m_frameDeadline.setInterval(DefaultFrameTimeoutMs);
    connect(&m_frameDeadline, &QTimer::timeout, this, &RegisterDownload::onFrameDeadline);
    connect(&m_link.Timer1(), &QTimer::timeout, this, &RegisterDownload::onTimer1);
    connect(&port(), &SerialPort::received, this, &RegisterDownload::onReceived);
    connect(&port(), &SerialPort::lineError, this, &RegisterDownload::onLineError);
}

RegisterDownload::~RegisterDownload()
{
    closeFiles();
}

SerialPort &RegisterDownload::port() const
{
    return m_link.MSComm1();
}

Dialogs::FileRequest RegisterDownload::exportFileRequest(const Stringhe &s, const QString &folder)
{
    Dialogs::FileRequest r;
    r.filter = s.DescrFileTesto() + QStringLiteral(" (*.txt)|*.txt|") + s.DescrTuttiFi()
        + QStringLiteral(" (*.*)|*.*");
    r.title = s.TitoloFinSalvaFi();
    r.folder = folder;
    r.initialName = QStringLiteral("*.txt");
    return r;
}

qint32 RegisterDownload::recordsFor(const QByteArray &answer, int numVoci)
{
    if (answer.size() < 3)
        return 0;
    const qint64 end = (qint64(quint8(answer.at(0))) << 16) | (qint64(quint8(answer.at(1))) << 8)
        | qint64(quint8(answer.at(2)));
    // C++ division rounds toward zero, as the count is defined.
    return qint32((end - 512 * qint64(numVoci)) / 16);
}

void RegisterDownload::start(const Request &request)
{
    if (!m_link.begin(operationName())) {
        m_feedback.logLine(busyText(m_link.current()));
        m_lastOutcome = OperationOutcome::Busy;
        Q_EMIT finished(OperationOutcome::Busy);
        return;
    }
    // A download under way gives way to this one: its answer wait (if it is in
    // one) returns as soon as control gets back to it.
    const bool restarting = m_state != State::Idle;
    const quint64 run = ++m_run;
    if (restarting) {
        m_frameDeadline.stop();
        if (m_progressShown)
            m_feedback.progressEnded();
        m_progressShown = false;
        m_state = State::Idle;
        Q_EMIT finished(OperationOutcome::Superseded);
        if (run != m_run)
            return; // a receiver started yet another one
    }

    m_percorsoTesto = request.exportPath;
    m_percorsoBin = CallExport::dumpPathFor(m_percorsoTesto);
    const QByteArray block
        = m_link.chiave().GenChiave(DeviceCommand::DownloadRegister, request.accessCode);
    m_codiceRisposta = Accept;
    m_startByteLast = false;

    m_link.closeBoth();
    m_link.Timer3().clearAnnullato();
    m_link.Timer1().stop();
    m_link.Timer2().stop();
    m_link.Timer3().stop();
    m_recordRicevuti = 0;
    m_recordAttesi = 0;
    closeFiles();

    // Both files are replaced. The dump comes first, as the export names it.
    m_dump.setFileName(m_percorsoBin);
    if (!m_dump.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(OperationOutcome::FileError, cannotCreateText(m_percorsoBin), false);
        return;
    }
    if (!m_export.open(m_percorsoTesto)) {
        fail(OperationOutcome::FileError, cannotCreateText(m_percorsoTesto), false);
        return;
    }
    for (const QString &line : CallExport::headerLines(CallExport::titles(m_stringhe))) {
        if (!m_export.writeLine(line)) {
            fail(OperationOutcome::FileError, cannotWriteText(m_percorsoTesto), false);
            return;
        }
    }

    SerialPort &comm = port();
    comm.setReceiveThreshold(0);
    if (!comm.open()) {
        ErrorePortaSer(m_link.dialogs(), m_stringhe.MessErrSer());
        fail(OperationOutcome::PortError, QString(), false);
        return;
    }

    m_state = State::WaitingForAnswer;
    comm.setReceiveThreshold(AnswerSize);
    m_link.Timer3().start();
    if (!comm.write(block)) {
        fail(OperationOutcome::PortError, lineFailedText(comm.errorString()), false);
        return;
    }

    const QPointer<RegisterDownload> self(this);
    waitForAnswer(run);
    if (!self || run != m_run || m_state != State::WaitingForAnswer)
        return; // gone, replaced, or already ended by a line failure
    if (m_link.Timer3().Annullato()) {
        // The timeout has shown its message.
        fail(OperationOutcome::Silent, QString(), false);
        return;
    }
    if (!comm.isOpen() || comm.bytesWaiting() < AnswerSize) {
        // The port was closed under the wait, or the event loop was told to
        // stop (the application is closing).
        fail(OperationOutcome::Silent, QString(), false);
        return;
    }

    const QByteArray answer = comm.read(AnswerSize);
    comm.setReceiveThreshold(CallExport::FrameSize);
    m_recordAttesi = recordsFor(answer, request.numVoci);
    setTextTab(QStringLiteral("Log:\t") + QString::number(m_recordAttesi) + QStringLiteral("\r\n"));
    m_link.Timer3().stop();

    if (m_recordAttesi < 0) {
        fail(OperationOutcome::Refused, belowRegisterText(answer), false);
        return;
    }
    if (m_recordAttesi == 0) {
        m_feedback.logLine(m_stringhe.MessRegVuoto());
        closeFiles();
        port().close();
        end(OperationOutcome::Success);
        return;
    }

    m_state = State::Fetching;
    m_feedback.progressStarted(m_recordAttesi);
    m_progressShown = true;
    if (!comm.write(QByteArray(1, char(Accept)))) {
        fail(OperationOutcome::PortError, lineFailedText(comm.errorString()), true);
        return;
    }
    m_startByteLast = true;
    m_frameDeadline.start();
    // Only to ask again for a first frame that arrives cut short; a tick never
    // repeats the start byte itself.
    m_link.Timer1().start();
}

OperationOutcome RegisterDownload::run(const Request &request)
{
    QEventLoop loop;
    std::optional<OperationOutcome> outcome;
    const auto connection
        = connect(this, &RegisterDownload::finished, &loop, [&](OperationOutcome o) {
              if (!outcome) {
                  outcome = o;
                  loop.quit();
              }
          });
    start(request);
    if (!outcome)
        loop.exec();
    disconnect(connection);
    return outcome.value_or(OperationOutcome::Silent);
}

void RegisterDownload::waitForAnswer(quint64 run)
{
    SerialPort &comm = port();
    const auto done = [this, run, &comm] {
        return run != m_run || m_state != State::WaitingForAnswer || m_link.Timer3().Annullato()
            || !comm.isOpen() || comm.bytesWaiting() >= AnswerSize;
    };
    if (done())
        return;
    // Woken by the answer, the timeout, a failed line, or a new download.
    QEventLoop loop;
    const auto check = [&loop, &done] {
        if (done())
            loop.quit();
    };
    connect(&comm, &SerialPort::received, &loop, check);
    connect(&comm, &SerialPort::lineError, &loop, check);
    connect(&m_link.Timer3(), &AnswerTimeout::expired, &loop, check);
    connect(this, &RegisterDownload::finished, &loop, check);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

void RegisterDownload::onReceived()
{
    if (m_state != State::Fetching)
        return;
    SerialPort &comm = port();
    if (comm.bytesWaiting() < CallExport::FrameSize)
        return;
    m_link.Timer1().stop();
    const QByteArray frame = comm.read(CallExport::FrameSize);
    if (xorOf(frame) == 0) {
        if (!storeFrame(frame))
            return;
        m_codiceRisposta = Accept;
        ++m_recordRicevuti;
        m_feedback.progressChanged(m_recordRicevuti);
        m_frameDeadline.start();
    } else {
        m_codiceRisposta = Repeat;
    }
    if (!InviaRisposta(true))
        return;
    if (m_recordRicevuti < m_recordAttesi) {
        m_link.Timer1().start();
        return;
    }
    closeFiles();
    comm.close();
    showExport();
    m_feedback.logLine(m_stringhe.Finito());
    end(OperationOutcome::Success);
}

void RegisterDownload::onTimer1()
{
    if (m_state != State::Fetching) {
        m_link.Timer1().stop();
        return;
    }
    InviaRisposta(false);
}

bool RegisterDownload::InviaRisposta(bool afterFrame)
{
    SerialPort &comm = port();
    const int waiting = comm.bytesWaiting();
    // An incomplete frame is thrown away and asked for again. Right after an
    // accepted frame the record is already stored: asking for it again would
    // store it twice, so the reply stays 170 and whatever waits is left to
    // the next frame (a tick clears it if it never completes).
    const bool partial = waiting >= 1 && waiting < CallExport::FrameSize;
    if (partial && !(afterFrame && m_codiceRisposta == Accept)) {
        comm.discardInput();
        m_codiceRisposta = Repeat;
    } else if (!afterFrame && m_startByteLast) {
        return true;
    }
    m_startByteLast = false;
    if (!comm.write(QByteArray(1, char(m_codiceRisposta)))) {
        fail(OperationOutcome::PortError, lineFailedText(comm.errorString()), true);
        return false;
    }
    return true;
}

bool RegisterDownload::storeFrame(const QByteArray &frame)
{
    if (m_dump.write(frame) != frame.size() || !m_dump.flush()) {
        fail(OperationOutcome::FileError, cannotWriteText(m_percorsoBin), true);
        return false;
    }
    if (const std::optional<QString> line = m_decoder.decode(frame)) {
        if (!m_export.writeLine(*line)) {
            fail(OperationOutcome::FileError, cannotWriteText(m_percorsoTesto), true);
            return false;
        }
    }
    return true;
}

void RegisterDownload::onFrameDeadline()
{
    if (m_state != State::Fetching)
        return;
    fail(OperationOutcome::Silent, noRecordText((frameTimeout() + 999) / 1000), true);
}

void RegisterDownload::onLineError(const QString &message)
{
    if (m_state == State::Idle)
        return;
    fail(OperationOutcome::PortError, lineFailedText(message), m_state == State::Fetching);
}

void RegisterDownload::closeFiles()
{
    if (m_dump.isOpen())
        m_dump.close();
    m_export.close();
}

void RegisterDownload::setTextTab(const QString &text)
{
    m_textTab = text;
    Q_EMIT textTabChanged(m_textTab);
}

std::optional<QString> RegisterDownload::exportText(const QString &head, const QString &exportPath)
{
    const std::optional<QStringList> lines = TextFile::readLines(exportPath);
    if (!lines)
        return std::nullopt;
    // One text built in full and handed over once: a box filled line by line
    // takes minutes for a large register.
    qsizetype size = head.size();
    for (const QString &line : *lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    text += head;
    for (const QString &line : *lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

void RegisterDownload::showExport()
{
    if (!m_showExport || m_recordAttesi <= 0)
        return;
    if (const std::optional<QString> text = exportText(m_textTab, m_percorsoTesto))
        setTextTab(*text);
}

QString RegisterDownload::countLine() const
{
    return QStringLiteral("Record ricevuti %1 di %2 - Records received: %1 of %2")
        .arg(m_recordRicevuti)
        .arg(m_recordAttesi);
}

void RegisterDownload::fail(OperationOutcome outcome, const QString &message, bool showReceived)
{
    m_link.Timer1().stop();
    m_frameDeadline.stop();
    if (m_state == State::WaitingForAnswer)
        m_link.Timer3().stop();
    closeFiles();
    port().close();
    if (!message.isEmpty())
        m_feedback.logLine(QString(message).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    if (showReceived) {
        m_feedback.logLine(countLine());
        showExport();
    }
    const QString count = countLine();
    Dialogs &dialogs = m_link.dialogs();
    // Ended before the box opens: the box runs an event loop of its own, in
    // which the operator may already start the next download.
    end(outcome);
    if (!message.isEmpty())
        dialogs.message(showReceived ? message + QStringLiteral("\r\n") + count : message,
            QString(), Dialogs::Icon::Exclamation);
}

void RegisterDownload::stop()
{
    if (m_state == State::Idle)
        return;
    m_link.Timer1().stop();
    m_frameDeadline.stop();
    if (m_state == State::WaitingForAnswer)
        m_link.Timer3().stop();
    closeFiles();
    port().close();
    ++m_run;
    end(OperationOutcome::Superseded);
}

void RegisterDownload::end(OperationOutcome outcome)
{
    m_link.Timer1().stop();
    m_frameDeadline.stop();
    if (m_progressShown)
        m_feedback.progressEnded();
    m_progressShown = false;
    m_state = State::Idle;
    m_lastOutcome = outcome;
    m_link.end(operationName());
    Q_EMIT finished(outcome);
}
