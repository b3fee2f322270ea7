#include "register/registerdownload.h"
#include "register/registerkeys.h"

#include "base/logging.h"
#include "base/texthelpers.h"
#include "device/chiave.h"
#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "device/serialport.h"
#include "lang/stringhe.h"
#include "record/recorddecoder.h"
#include "record/recordframe.h"
#include "record/registeryears.h"

#include <QDir>
#include <QPointer>
#include <utility>

namespace {

using K = RegisterKey;

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Why the export or the dump could not be written: a full disk said as such.
QString writeFailedText(const ExportWriter &writer, const ExtraTexts &texts)
{
    return writer.noRoomOn().isEmpty()
        ? texts.text(K::MessFileNonScritto).arg(shownPath(writer.failedPath()))
        : texts.text(K::MessSpazioFinito)
              .arg(shownPath(writer.noRoomOn()), shownPath(writer.failedPath()));
}

QString belowRegisterText(const QByteArray &answer, const ExtraTexts &texts)
{
    // The first three answer bytes, in the order received, make one hex address. The answer must
    // hold at least three bytes; handleAnswer() passes a full RecordFrame::AnswerSize.
    const QString address = Hex(quint8(answer.at(0)), 2) + Hex(quint8(answer.at(1)), 2)
        + Hex(quint8(answer.at(2)), 2);
    return texts.text(K::MessRispostaNonValida).arg(address);
}

} // namespace

RegisterDownload::RegisterDownload(
    DeviceLink &link, RecordDecoder &decoder, const Stringhe &stringhe, QObject *parent)
    : DeviceOperation(parent)
    , m_link(link)
    , m_decoder(decoder)
    , m_stringhe(stringhe)
{
    m_clock.start();
    for (QTimer *t : { &m_answerTimer, &m_repeatTimer, &m_staleTimer, &m_settleTimer, &m_deadline })
        t->setSingleShot(true);
    // Only these two timers have a fixed interval. The other three get theirs at each start, from
    // m_staleAfterMs and the measured turnaround.
    m_answerTimer.setInterval(DeviceTiming::AnswerTimeout);
    m_deadline.setInterval(DeviceTiming::RecordDeadline);
    connect(&m_answerTimer, &QTimer::timeout, this, &RegisterDownload::onAnswerTimeout);
    connect(&m_repeatTimer, &QTimer::timeout, this, &RegisterDownload::onRepeatTick);
    connect(&m_staleTimer, &QTimer::timeout, this, &RegisterDownload::onStale);
    connect(&m_settleTimer, &QTimer::timeout, this, &RegisterDownload::onSettled);
    connect(&m_deadline, &QTimer::timeout, this, &RegisterDownload::onDeadline);
    connect(&port(), &SerialPort::received, this, &RegisterDownload::onReceived);
    connect(&port(), &SerialPort::lineError, this, &RegisterDownload::onLineError);
}

RegisterDownload::~RegisterDownload()
{
    // Gone without a word: what came stays under the partial names.
    m_writer.abandon();
    // In Idle the port and the link may belong to another operation, so they are released only
    // while a download holds them.
    if (m_state != State::Idle) {
        port().close();
        m_link.end(name());
    }
}

QString RegisterDownload::name() const
{
    return OperationName::Download;
}

SerialPort &RegisterDownload::port() const
{
    return m_link.MSComm1();
}

void RegisterDownload::start(const Request &request)
{
    if (!m_link.begin(name())) {
        Q_EMIT logLine(
            m_stringhe.extra()
                .text(K::MessAcqRifiutata)
                .arg(DeviceMessages::operationName(m_link.current(), m_stringhe.extra())));
        m_ending = Ending::Stopped;
        Q_EMIT finished(OperationOutcome::Busy, QString());
        return;
    }
    if (m_state != State::Idle) {
        // A download under way gives way to this one; the link stays held.
        const bool fetching = m_state == State::Fetching;
        stopTimers();
        m_writer.abandon();
        port().close();
        m_state = State::Idle;
        m_ending = Ending::Stopped;
        if (fetching)
            Q_EMIT progressEnded();
        const QPointer<RegisterDownload> self(this);
        Q_EMIT finished(OperationOutcome::Superseded, QString());
        if (!self || m_state != State::Idle)
            return; // a receiver started yet another one
    }

    m_numVoci = request.numVoci;
    m_today = request.today;
    m_continuation = request.continuation;
    m_decoded.reset();
    m_startYear = m_firstYear = m_decoder.AnnoDati();
    m_startMese = m_decoder.MesePrec();
    m_recordAttesi = 0;
    m_recordRicevuti = 0;
    m_accepted.clear();
    m_shownExport.clear();
    m_codiceRisposta = Accept;
    m_rx.clear();
    m_lastStored.clear();
    m_position = Position::OnStored;
    m_unanswered.clear();
    m_repeatedSinceReply = false;
    m_cleanTurnaroundMs = -1;
    m_roughTurnaroundMs = 0;
    m_ending = Ending::None;
    const QByteArray block
        = m_link.chiave().GenChiave(DeviceCommand::DownloadRegister, request.accessCode);
    m_link.closeBoth();

    if (!m_writer.begin(request.exportPath, CallExport::titles(m_stringhe))) {
        // The system's reason, or why the target was refused ("... is a folder").
        QString text
            = m_stringhe.extra().text(K::MessFileNonCreato).arg(shownPath(m_writer.failedPath()));
        if (!m_writer.errorString().isEmpty())
            text += QStringLiteral("\r\n(") + m_writer.errorString() + QLatin1Char(')');
        fail(Ending::Failed, OperationOutcome::FileError, text, false);
        return;
    }
    SerialPort &comm = port();
    comm.setReceiveThreshold(0);
    if (!comm.open()) {
        fail(Ending::PortUnavailable, OperationOutcome::PortError,
            DeviceMessages::portUnavailable(m_stringhe.MessErrSer(), comm.errorString()), false);
        return;
    }
    m_state = State::WaitingForAnswer;
    // A byte that was waiting before the block cannot be part of its answer.
    comm.discardInput();
    comm.setReceiveThreshold(1);
    m_answerTimer.start();
    m_link.chiave().hideCodeInTrace(comm);
    if (!comm.write(block))
        fail(Ending::Failed, OperationOutcome::PortError,
            DeviceMessages::lineFailed(comm.errorString(), m_stringhe.extra()), false);
}

void RegisterDownload::stop()
{
    if (m_state == State::Idle)
        return;
    stopTimers();
    m_writer.abandon();
    port().close();
    end(Ending::Stopped, OperationOutcome::Superseded, QString());
}

void RegisterDownload::onReceived()
{
    // This slot stays connected for the life of the object. Reading in Idle would take bytes meant
    // for another operation on the same port.
    if (m_state == State::Idle)
        return;
    const QByteArray bytes = port().read();
    if (bytes.isEmpty())
        return;
    if (m_state == State::WaitingForAnswer) {
        // The answer may come in pieces, so bytes gather until it is whole. With a 4-byte answer,
        // 3 bytes and then 2 call handleAnswer() once, and it drops the fifth.
        m_rx += bytes;
        if (m_rx.size() >= RecordFrame::AnswerSize)
            handleAnswer();
        return;
    }
    takeFrameBytes(bytes);
}

void RegisterDownload::handleAnswer()
{
    const QByteArray answer = m_rx.left(RecordFrame::AnswerSize);
    m_rx.clear();
    m_answerTimer.stop();
    // A negative count means the answer was not valid, zero an empty register, and a positive one
    // is the number of records to fetch.
    m_recordAttesi = RecordFrame::recordsForAnswer(answer, m_numVoci);
    Q_EMIT answerReceived(m_recordAttesi);
    // A receiver of answerReceived() may have stopped or restarted the download; the rest would
    // then act on the wrong one.
    if (m_state != State::WaitingForAnswer)
        return;
    if (m_recordAttesi < 0) {
        fail(Ending::Failed, OperationOutcome::Refused,
            belowRegisterText(answer, m_stringhe.extra()), false);
        return;
    }
    if (m_recordAttesi == 0) {
        Q_EMIT logLine(m_stringhe.MessRegVuoto());
        // An empty register is a success too: the files are put in place with no records in them.
        if (!m_writer.commit()) {
            fail(Ending::Failed, OperationOutcome::FileError,
                writeFailedText(m_writer, m_stringhe.extra()), false);
            return;
        }
        port().close();
        end(Ending::Completed, OperationOutcome::Success, QString());
        return;
    }
    m_state = State::Fetching;
    Q_EMIT progressStarted(m_recordAttesi);
    m_deadline.start();
    // The start byte has the same value as an accept, but m_position stays OnStored since no
    // record has been stored yet. Going through sendReply() puts it in m_unanswered, so the first
    // frame is matched to it like any later one.
    sendReply(Accept, false); // the start byte
}

void RegisterDownload::takeFrameBytes(const QByteArray &bytes)
{
    const qint64 now = m_clock.elapsed();
    if (m_rx.isEmpty())
        noteFrameStart(now);
    m_lastByteMs = now;
    // The owed frame has begun to arrive, so the wait for it is over. If it stops halfway, the
    // stale timer takes over.
    m_settleTimer.stop();
    m_rx += bytes;
    // Several frames can be waiting at once. With 34 bytes and one reply out, the first frame is
    // answered and sendReply() clears the other 17. With two replies out, the first frame gets no
    // reply yet, so the second stays in m_rx and is taken on the next turn. The state is tested
    // each time because frameEvent() can end the download.
    while (m_state == State::Fetching && m_rx.size() >= RecordFrame::FrameSize) {
        const QByteArray frame = m_rx.left(RecordFrame::FrameSize);
        m_rx.remove(0, RecordFrame::FrameSize);
        frameEvent(&frame);
    }
    if (m_state != State::Fetching)
        return;
    if (m_rx.isEmpty())
        m_staleTimer.stop();
    else
        m_staleTimer.start(m_staleAfterMs);
}

void RegisterDownload::onStale()
{
    if (m_state != State::Fetching || m_rx.isEmpty())
        return;
    // No byte for a while: the rest of this frame was lost on the line.
    qCDebug(lcRegister) << "a frame cut short after" << m_rx.size() << "bytes";
    m_rx.clear();
    // A cut frame still answers one of our replies, so it goes through frameEvent() like a whole
    // one, with null standing for a frame to reject.
    frameEvent(nullptr);
}

void RegisterDownload::frameEvent(const QByteArray *frame)
{
    m_staleTimer.stop();
    // The order matters: the reply is taken off the queue and m_position is brought up to date
    // before judge() uses that position to tell a copy from a new record.
    answerOldestReply();
    m_eventAfterReply = true;
    // Something answered our 170 alone: the device heard it and went on.
    if (m_position == Position::AcceptOut)
        m_position = Position::MovedOn;
    const Verdict verdict = frame ? judge(*frame) : Verdict::Rejected;
    // judge() may have failed on a write, or a receiver of its signals may have ended the
    // download. Going on would send a byte to a closed port.
    if (m_state != State::Fetching)
        return;
    m_lastVerdict = verdict;
    if (verdict == Verdict::Stored && m_recordRicevuti >= m_recordAttesi) {
        complete();
        return;
    }
    if (!m_unanswered.empty()) {
        // The device heard a later reply too and owes us its frame: answering
        // now would have it act on two replies for one frame.
        m_repeatTimer.stop();
        // The wait covers a slow device and a pause inside its frame. A turnaround of 40 ms and a
        // stale time of 50 ms give 40 * 3 / 2 + 50 = 110 ms. onSettled() then sends the reply held
        // back here.
        m_settleTimer.start(int(turnaround() * 3 / 2 + m_staleAfterMs));
        return;
    }
    replyFor(verdict);
}

RegisterDownload::Verdict RegisterDownload::judge(const QByteArray &frame)
{
    if (!RecordFrame::isSound(frame))
        return Verdict::Rejected;
    if (!m_lastStored.isEmpty() && frame == m_lastStored) {
        // Equal bytes are either a copy or a second identical call, and only m_position can tell.
        // If record 7 is stored, its 170 goes out and the same bytes come back with no repeat
        // sent, frameEvent() has set MovedOn and they are stored as record 8. After a repeat the
        // position is Unknown and they count as a copy. AcceptOut does not get this far, as
        // frameEvent() has already changed it.
        switch (m_position) {
        case Position::MovedOn:
            Q_EMIT logLine(m_stringhe.extra()
                               .text(K::MessRecordIdentici)
                               .arg(m_recordRicevuti)
                               .arg(m_recordRicevuti + 1));
            break;
        case Position::Unknown:
            // Our 170 was lost, or the next record was lost whole and is the
            // same call again: the line cannot tell. The first is far likelier.
            Q_EMIT logLine(m_stringhe.extra()
                               .text(K::MessRecordRipetuto)
                               .arg(m_recordRicevuti)
                               .arg(m_recordRicevuti + 1));
            m_position = Position::OnStored;
            return Verdict::Copy;
        case Position::OnStored:
        case Position::AcceptOut:
            return Verdict::Copy;
        }
    }
    // Copies and damaged frames have returned by now, so the decoder sees each stored record once
    // and its year is not moved on twice. A record without a line is still written and counted, or
    // the total would never reach m_recordAttesi.
    const std::optional<QString> line = m_decoder.decode(frame);
    if (!m_writer.writeRecord(frame, line ? &*line : nullptr)) {
        fail(Ending::Failed, OperationOutcome::FileError,
            writeFailedText(m_writer, m_stringhe.extra()), true);
        return Verdict::Rejected;
    }
    ++m_recordRicevuti;
    const QByteArray record = frame.left(RecordFrame::RecordSize);
    m_accepted += record;
    // The whole frame is kept for the comparison, check byte included, while m_accepted takes only
    // the record part.
    m_lastStored = frame;
    m_position = Position::OnStored;
    // Only a stored record restarts the deadline, so a device that keeps sending copies or damaged
    // frames is given up in the end.
    m_deadline.start();
    Q_EMIT recordAccepted(record);
    Q_EMIT progressChanged(m_recordRicevuti);
    return Verdict::Stored;
}

void RegisterDownload::replyFor(Verdict verdict)
{
    if (verdict == Verdict::Rejected) {
        sendReply(Repeat, false);
        return;
    }
    // A copy is accepted as well, since a 165 would bring the same record again. The position
    // changes only when the byte was written; otherwise fail() has already ended the download.
    if (sendReply(Accept, false))
        m_position = Position::AcceptOut;
}

// Sends one reply byte and keeps account of the frames it may bring. A reply in step answers a
// judged frame and starts the account afresh; a blind one goes out because nothing came, and adds
// to what is owed. A 170 at 0 ms and a blind 165 at 300 ms leave both times in m_unanswered, so
// two frames may follow. False means the write failed and the download is over.
bool RegisterDownload::sendReply(quint8 code, bool blind)
{
    SerialPort &comm = port();
    // Whatever waits came before this reply, so it cannot be the frame that
    // answers it: taking it would cut frames out of step.
    m_rx.clear();
    comm.discardInput();
    m_staleTimer.stop();
    m_settleTimer.stop();
    m_codiceRisposta = code;
    if (!comm.write(QByteArray(1, char(code)))) {
        fail(Ending::Failed, OperationOutcome::PortError,
            DeviceMessages::lineFailed(comm.errorString(), m_stringhe.extra()), true);
        return false;
    }
    const qint64 now = m_clock.elapsed();
    if (blind) {
        m_repeatedSinceReply = true;
        // With no frame to go by, the lost part may be our 170 or the record after it. Until a
        // frame is judged the device may be on either record.
        if (m_position == Position::AcceptOut)
            m_position = Position::Unknown;
    } else {
        m_unanswered.clear();
        m_eventAfterReply = false;
        m_repeatedSinceReply = false;
        // Blind repeats leave this time alone, so noteFrameStart() measures from the reply in
        // step.
        m_lastReplyMs = now;
    }
    m_unanswered.push_back(now);
    m_repeatTimer.start(repeatInterval());
    return true;
}

void RegisterDownload::noteFrameStart(qint64 now)
{
    m_frameStartMs = now;
    // Only the first frame after a reply in step is timed; a later one would include the wait for
    // the frame before it.
    if (m_eventAfterReply)
        return;
    // How long the device takes to answer a reply: a slow device must not be
    // taken for a silent one, nor its late copy for a new record. A frame that
    // came after a repeat may answer either reply, and taking the time from the
    // first would count our own waiting as the device's: such a time only
    // stands in until a reply is answered without a repeat.
    const qint64 took = now - m_lastReplyMs;
    if (!m_repeatedSinceReply)
        m_cleanTurnaroundMs = qMax(m_cleanTurnaroundMs, took);
    else if (m_cleanTurnaroundMs < 0)
        m_roughTurnaroundMs = qMax(m_roughTurnaroundMs, qMin(took, 3 * qint64(m_replyRepeatMs)));
}

void RegisterDownload::answerOldestReply()
{
    // A reply the device would have answered long before this frame began got
    // no frame (it or its frame was lost): waiting for its frame would only
    // cost time. Without a clean turnaround a slow device cannot be told from
    // a lost frame, so every reply is still owed.
    if (m_cleanTurnaroundMs >= 0) {
        const qint64 window = m_cleanTurnaroundMs * 3 / 2 + m_staleAfterMs;
        // With a clean turnaround of 40 ms and a stale time of 50 ms the window is 110 ms. For
        // replies at 0 and 300 ms and a frame begun at 340, the first is dropped as lost and the
        // second is taken as answered, so the next reply can go at once. The newest reply is kept
        // for the frame in hand.
        while (m_unanswered.size() > 1 && m_frameStartMs - m_unanswered.front() > window)
            m_unanswered.pop_front();
    }
    if (!m_unanswered.empty())
        m_unanswered.pop_front();
}

qint64 RegisterDownload::turnaround() const
{
    // Before any measurement this is 0, and repeatInterval() falls back on m_replyRepeatMs.
    return m_cleanTurnaroundMs >= 0 ? m_cleanTurnaroundMs : m_roughTurnaroundMs;
}

int RegisterDownload::repeatInterval() const
{
    // Twice the turnaround leaves a slow device time to answer: with 400 ms measured and a repeat
    // time of 300, the repeat waits 800.
    return int(qMax<qint64>(m_replyRepeatMs, 2 * turnaround()));
}

void RegisterDownload::onRepeatTick()
{
    if (m_state != State::Fetching)
        return;
    if (!m_rx.isEmpty()) {
        // A frame is coming in: the stale timer decides about it.
        m_repeatTimer.start(repeatInterval());
        return;
    }
    qCDebug(lcRegister) << "record" << m_recordRicevuti + 1 << "overdue after" << repeatInterval()
                        << "ms: asked again";
    sendReply(Repeat, true);
}

void RegisterDownload::onSettled()
{
    if (m_state != State::Fetching)
        return;
    // The frame of the later reply never came (lost, or the reply was).
    m_unanswered.clear();
    replyFor(m_lastVerdict);
}

void RegisterDownload::complete()
{
    // The last frame is answered too, before the port closes.
    if (!sendReply(Accept, false))
        return;
    stopTimers();
    if (!dateCalls() || !m_writer.commit()) {
        fail(Ending::Failed, OperationOutcome::FileError,
            writeFailedText(m_writer, m_stringhe.extra()), true);
        return;
    }
    port().close();
    m_shownExport = m_writer.exportPath();
    Q_EMIT logLine(m_stringhe.Finito());
    end(Ending::Completed, OperationOutcome::Success, QString());
}

// The export's lines went out as the records came, from the year the download
// started with; now that all are in, their dates are worked out once, and the
// export is written again from them where they differ.
bool RegisterDownload::dateCalls()
{
    std::optional<SeriesEnd> continued;
    if (m_continuation)
        continued = m_continuation(m_accepted);
    auto decoded = std::make_shared<const DecodedBatch>(
        DecodedBatch::decode(m_accepted, { m_startYear, m_startMese }, m_today, continued));
    if (decoded->redated()) {
        QStringList lines;
        for (qint64 i = 0; i < decoded->count(); ++i)
            if (decoded->call(i).isCall())
                lines.append(RecordDecoder::exportLine(decoded->call(i)));
        if (!m_writer.rewriteExport(CallExport::titles(m_stringhe), lines))
            return false;
        const YearStart end = decoded->end();
        m_decoder.setAnnoDati(qint16(end.year));
        if (end.monthBefore > 0)
            m_decoder.setMesePrec(end.monthBefore);
        qCDebug(lcRegister) << "starting year" << m_startYear << "moved to" << decoded->start().year
                            << (decoded->continued() ? "by the archive" : "by today");
    }
    m_firstYear = qint16(decoded->start().year);
    m_decoded = decoded;
    if (m_firstYear != m_startYear && !decoded->continued())
        Q_EMIT startYearMoved(m_firstYear);
    return true;
}

void RegisterDownload::onAnswerTimeout()
{
    if (m_state != State::WaitingForAnswer)
        return;
    fail(Ending::AnswerTimeout, OperationOutcome::Silent, FormattaStringa(m_stringhe.ErrCod(), 55),
        false);
}

void RegisterDownload::onDeadline()
{
    if (m_state != State::Fetching)
        return;
    // Milliseconds are rounded up to whole seconds for the message: 1500 gives 2, and 1000 stays
    // 1.
    fail(Ending::Failed, OperationOutcome::Silent,
        m_stringhe.extra().text(K::MessNessunRecord).arg((recordDeadline() + 999) / 1000), true);
}

void RegisterDownload::onLineError(const QString &message)
{
    if (m_state == State::Idle)
        return;
    // Records can have come only while fetching; before that there is no count or partial file to
    // report.
    fail(Ending::Failed, OperationOutcome::PortError,
        DeviceMessages::lineFailed(message, m_stringhe.extra()), m_state == State::Fetching);
}

QString RegisterDownload::countLine() const
{
    return m_stringhe.extra().text(K::MessRecordRicevuti).arg(m_recordRicevuti).arg(m_recordAttesi);
}

// Ends a download that went wrong. Only Ending::Failed writes its message to the log, on one line.
// With keepRecords the count is added, and the partial file names too if at least one record was
// written. m_shownExport is set before end(), because receivers of finished() read it.
void RegisterDownload::fail(
    Ending ending, OperationOutcome outcome, const QString &message, bool keepRecords)
{
    stopTimers();
    m_writer.abandon();
    port().close();
    QString detail = message;
    if (ending == Ending::Failed && !message.isEmpty())
        Q_EMIT logLine(QString(message).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    if (keepRecords) {
        Q_EMIT logLine(countLine());
        detail += QStringLiteral("\r\n") + countLine();
        if (m_writer.recordsWritten() > 0) {
            m_shownExport = m_writer.partialExportPath();
            const QString kept = m_stringhe.extra()
                                     .text(K::MessRicevutoResta)
                                     .arg(shownPath(m_writer.partialExportPath()),
                                         shownPath(m_writer.partialDumpPath()));
            Q_EMIT logLine(kept);
            detail += QStringLiteral("\r\n") + kept;
        }
    }
    end(ending, outcome, detail);
}

// The common last step; callers close the port first, since the link is given up here. State and
// link are released before finished(), so a receiver can start another operation straight away.
void RegisterDownload::end(Ending ending, OperationOutcome outcome, const QString &detail)
{
    const bool fetching = m_state == State::Fetching;
    stopTimers();
    m_state = State::Idle;
    m_ending = ending;
    if (fetching)
        Q_EMIT progressEnded();
    m_link.end(name());
    Q_EMIT finished(outcome, detail);
}

void RegisterDownload::stopTimers()
{
    m_answerTimer.stop();
    m_repeatTimer.stop();
    m_staleTimer.stop();
    m_settleTimer.stop();
    m_deadline.stop();
}

bool RegisterDownload::fireTimerForTest(TimerForTest which)
{
    const std::pair<QTimer *, void (RegisterDownload::*)()> timers[] = {
        { &m_answerTimer, &RegisterDownload::onAnswerTimeout },
        { &m_repeatTimer, &RegisterDownload::onRepeatTick },
        { &m_staleTimer, &RegisterDownload::onStale },
        { &m_settleTimer, &RegisterDownload::onSettled },
        { &m_deadline, &RegisterDownload::onDeadline },
    };
    // The enum value is the index, so the table must keep the order of TimerForTest.
    const auto &[timer, handler] = timers[int(which)];
    if (!timer->isActive())
        return false;
    // Stopped first, as a timer that has run out would be, because the handler may start it again.
    timer->stop();
    (this->*handler)();
    return true;
}
