#include "vocardsimulator.h"

#include "base/textfile.h"
#include "base/texthelpers.h"
#include "record/devicedate.h"

#include <QDate>
#include <QIODevice>
#include <QMetaMethod>

#include <algorithm>

namespace {

// pump uses this twice: it releases bytes due within the next 2 ms, and it sleeps until 2 ms
// before the next due time. Both must use the same value, or the timer would wake with nothing to
// release.
constexpr qint64 kSlackNs = VocardSimulator::PaceLeadNs;

const char *commandName(int command)
{
    switch (command) {
    case VocardSimulator::Download:
        return "download";
    case VocardSimulator::Upload:
        return "upload";
    case VocardSimulator::Reset:
        return "reset";
    case VocardSimulator::Clock:
        return "clock";
    }
    return "?";
}

} // namespace

VocardSimulator::VocardSimulator(QIODevice *line, const SimulatorConfig &config, QObject *parent)
    : QObject(parent)
    , m_line(line)
    , m_config(config)
{
    // The low four bits of the characters '0' to '9' are their values (0x37 & 15 = 7), and the
    // block carries digits in that form.
    for (QChar c : m_config.accessCode)
        m_code.append(char(c.unicode() & 15));
    // Sized once for the whole run, for example 9 × 512 = 4608 bytes with 8 users; an upload
    // overwrites parts in place and does not resize it.
    m_images = QByteArray(numVoci() * ImageSize, '\0');
    m_silenced = m_config.silent;

    m_clock.start();
    // Ten bits per byte: 9600 baud gives 1,041,666 ns. The qint64 factor keeps the product from
    // overflowing int. Without a pace m_byteNs stays 0, which onReadyRead and send take as "no
    // queues".
    if (m_config.paceBaud > 0)
        m_byteNs = qint64(10) * 1'000'000'000 / m_config.paceBaud;
    m_paceTimer.setSingleShot(true);
    m_paceTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_paceTimer, &QTimer::timeout, this, &VocardSimulator::pump);

    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &VocardSimulator::onIdle);
    m_giveUpTimer.setSingleShot(true);
    connect(&m_giveUpTimer, &QTimer::timeout, this, &VocardSimulator::onDownloadGivenUp);

    connect(m_line, &QIODevice::readyRead, this, &VocardSimulator::onReadyRead);
    // Bytes may already be waiting when the line was opened before us.
    if (m_line->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &VocardSimulator::onReadyRead);
}

// With the XOR of the data appended, the XOR over the whole result is 0, the condition
// onUploadByte and onClockByte test. For example 01 02 becomes 01 02 03.
QByteArray VocardSimulator::withCheckByte(const QByteArray &data)
{
    return data + char(xorOf(data));
}

QString VocardSimulator::hexBytes(const QByteArray &bytes)
{
    QStringList parts;
    parts.reserve(bytes.size());
    for (char b : bytes)
        parts.append(Hex(quint8(b), 2));
    return parts.join(QLatin1Char(' '));
}

// Lets callers skip building the text, hex dumps above all, when nobody is connected to
// logMessage.
bool VocardSimulator::logging() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&VocardSimulator::logMessage));
}

void VocardSimulator::log(const QString &line)
{
    emit logMessage(line);
}

// --- receiving ---------------------------------------------------------------

void VocardSimulator::onReadyRead()
{
    const QByteArray data = m_line->readAll();
    // The deferred call from the constructor and readyRead can both come for the same bytes; the
    // later one then finds nothing.
    if (data.isEmpty())
        return;
    // Unpaced bytes are handled on the spot. The idle timer is armed after the whole batch, a step
    // that pump takes over when pacing is on.
    if (m_byteNs == 0) {
        for (char b : data)
            consume(quint8(b));
        armIdleTimer();
        return;
    }
    // A byte cannot have arrived before the line had carried it, nor before
    // the byte it may be answering had reached the other side.
    const qint64 now = m_clock.nsecsElapsed();
    // Due times are chained, so a batch read at once is spread out again: at 1 ms per byte, three
    // bytes read at 5 ms on an idle line are due at 6, 7 and 8 ms.
    for (char b : data) {
        m_rxLast = std::max({ m_rxLast, now, m_txReleasedDue }) + m_byteNs;
        m_rxBytes.append(b);
        m_rxDue.push_back(m_rxLast);
    }
    pump();
}

void VocardSimulator::consume(quint8 byte)
{
    // Counted before the silence check, so bytesHandled() keeps growing while the device ignores
    // its input.
    ++m_bytesHandled;
    if (m_silenced)
        return;
    switch (m_state) {
    case State::Hunting:
        hunt(byte);
        break;
    case State::DownloadWaitStart:
    case State::DownloadWaitReply:
        onDownloadByte(byte);
        // Called after the handler because the byte may have ended the download; armGiveUpTimer
        // looks at the new state and then stops the timer instead of restarting it.
        armGiveUpTimer();
        break;
    case State::Uploading:
        onUploadByte(byte);
        break;
    case State::ClockFrame:
        onClockByte(byte);
        break;
    }
}

// Index of the first byte of candidate that cannot belong to a valid block, or -1.
int VocardSimulator::firstMismatch(const QByteArray &candidate) const
{
    // A candidate that is merely too short also gives -1, so hunt can test after each byte. With a
    // four-digit code, indexes 0 to 15 are preamble, 16 to 19 digits and 20 the command. The
    // profile's preamble must hold at least PreambleSize bytes.
    const int n = int(candidate.size());
    for (int i = 0; i < n; ++i) {
        const quint8 b = quint8(candidate.at(i));
        if (i < PreambleSize) {
            if (b != quint8(m_config.profile.preamble.at(i)))
                return i;
        } else if (i < PreambleSize + m_code.size()) {
            if (b != quint8(m_code.at(i - PreambleSize)))
                return i;
        } else if (b > Clock) {
            // Command bytes are 0 to 3, and Clock is the highest. startCommand and the m_completed
            // array rely on this limit.
            return i;
        }
    }
    return -1;
}

// Bytes that cannot start a block are dropped one at a time, so a block that
// follows a broken one (or one with another code length) is still found.
void VocardSimulator::hunt(quint8 byte)
{
    m_hunt.append(char(byte));
    // Dropping one byte shifts the rest to the left, so the remainder is tested again from its
    // start until it fits or is empty.
    while (!m_hunt.isEmpty()) {
        const int bad = firstMismatch(m_hunt);
        if (bad < 0) {
            if (m_hunt.size() == blockLength()) {
                const quint8 command = quint8(m_hunt.back());
                m_hunt.clear();
                startCommand(command);
            }
            return;
        }
        // Reaching this index means the whole preamble matched, so it counts as a block meant for
        // a device; plain noise is dropped without a report. The report comes at the first wrong
        // digit, before the rest of the block has arrived.
        if (bad >= PreambleSize) {
            ++m_ignoredBlocks;
            const QString reason = bad < PreambleSize + m_code.size()
                ? QStringLiteral("wrong access code")
                : QStringLiteral("unknown command byte %1").arg(quint8(m_hunt.at(bad)));
            if (logging())
                log(QStringLiteral("<- block ignored: %1").arg(reason));
            emit blockIgnored(reason);
        }
        m_hunt.remove(0, 1);
    }
}

// Sends the first answer of a command and sets up the state for its later bytes. The command is
// already known to be 0 to 3, because hunt passes on complete, matching blocks.
void VocardSimulator::startCommand(quint8 command)
{
    if (logging())
        log(QStringLiteral("<- block: %1").arg(QLatin1String(commandName(command))));
    emit commandAccepted(command);
    switch (command) {
    case Download: {
        const QByteArray answer = RecordFrame::encodeAnswer(m_config.records.size(), numVoci());
        if (logging())
            log(QStringLiteral("-> register answer %1 (%2 records)")
                    .arg(hexBytes(answer))
                    .arg(m_config.records.size()));
        send(answer);
        m_recordIndex = 0;
        m_recordAttempt = 0;
        m_frameBusy = false;
        m_heldReplies.clear();
        // Delayed frames of an earlier download may still have timers pending; the new number
        // makes them return without sending.
        ++m_frameRun;
        m_repliesHeard = 0;
        // There is no record to send, and sendRecordFrame would index past the end of the list, so
        // the command ends with its answer.
        if (m_config.records.isEmpty()) {
            finishCommand(Download); // the PC sends no start byte for an empty register
            return;
        }
        m_state = State::DownloadWaitStart;
        armGiveUpTimer();
        break;
    }
    case Upload:
        m_images.fill('\0');
        m_uploadIndex = 0;
        // Positions start at 0, so -1 means that nothing has been refused yet in this upload.
        m_refusedPosition = -1;
        m_uploadStarted = true;
        m_frame.clear();
        m_state = State::Uploading;
        if (logging())
            log(QStringLiteral("-> go-ahead"));
        send(Accept);
        break;
    case Reset:
        // This empties the simulator's own copy of the configuration, so a later download answers
        // with 0 records.
        m_config.records.clear();
        if (logging())
            log(QStringLiteral("-> 170, register cleared"));
        send(Accept);
        finishCommand(Reset);
        break;
    case Clock:
        m_frame.clear();
        m_refusedPosition = -1;
        m_state = State::ClockFrame;
        if (logging())
            log(QStringLiteral("-> 170, waiting for the clock frame"));
        send(Accept);
        break;
    }
}

// The state file is written before commandCompleted is emitted, so a slot that reads the file
// finds this command already counted.
void VocardSimulator::finishCommand(Command command)
{
    m_state = State::Hunting;
    ++m_completed[command];
    if (logging())
        log(QStringLiteral("   %1 complete").arg(QLatin1String(commandName(command))));
    writeStateFile();
    emit commandCompleted(command);
}

// Only a new command block can bring anything else than a reply while the device
// waits for one: the PC gave up. Leave the command and look for the block.
void VocardSimulator::abandonCommand(quint8 byte)
{
    if (logging())
        log(QStringLiteral("<- %1 instead of a reply: download abandoned").arg(Hex(byte, 2)));
    // The byte may be the first of a new preamble, so it is handed to hunt; losing it would make
    // the whole block unrecognisable. m_hunt is empty here, since startCommand runs after it was
    // cleared.
    m_state = State::Hunting;
    hunt(byte);
}

// A call restarts the full waiting time when an upload, a clock setting or a command block is half
// received, and stops the timer otherwise. Downloads are left to armGiveUpTimer.
void VocardSimulator::armIdleTimer()
{
    const bool midway
        = m_state == State::Uploading || m_state == State::ClockFrame || !m_hunt.isEmpty();
    if (midway && m_config.abandonAfterMs > 0 && !m_silenced)
        m_idleTimer.start(m_config.abandonAfterMs);
    else
        m_idleTimer.stop();
}

// Returning early needs no new timer start, because pump ends with armIdleTimer once it has
// handled the queued bytes. Upload frames already stored, and m_uploadIndex, stay for the state
// report.
void VocardSimulator::onIdle()
{
    // Bytes still waiting for their pacing time are not silence.
    if (!m_rxBytes.isEmpty())
        return;
    if (m_state == State::Uploading || m_state == State::ClockFrame) {
        if (logging())
            log(QStringLiteral("   no byte for %1 ms: %2 given up")
                    .arg(m_config.abandonAfterMs)
                    .arg(QLatin1String(commandName(m_state == State::Uploading ? Upload : Clock))));
        m_state = State::Hunting;
        m_frame.clear();
    }
    // A half block left here would be judged together with the first bytes of the next one.
    m_hunt.clear();
}

// --- download ----------------------------------------------------------------

void VocardSimulator::onDownloadByte(quint8 byte)
{
    if (m_state == State::DownloadWaitStart) {
        if (byte != Accept) {
            abandonCommand(byte);
            return;
        }
        if (logging())
            log(QStringLiteral("<- start"));
        m_state = State::DownloadWaitReply;
        sendRecordFrame();
        return;
    }

    if (byte != Accept && byte != Repeat) {
        abandonCommand(byte);
        return;
    }
    ++m_repliesHeard;
    // With loseReplyEvery at 3, the counts 3, 6 and 9 are dropped. The record index and attempt
    // stay as they are, so the device goes on waiting for an answer to the same record.
    m_lastReplyLost = m_config.loseReplyEvery > 0 && m_repliesHeard % m_config.loseReplyEvery == 0;
    if (m_lastReplyLost) {
        ++m_repliesLost;
        if (logging())
            log(QStringLiteral("<- %1 lost on the way").arg(byte));
        return;
    }
    // Acting now would start a second frame before the first is out. frameOut passes the kept
    // bytes back to this method.
    if (m_frameBusy) {
        if (logging())
            log(QStringLiteral("<- %1 while preparing or sending the frame: kept").arg(byte));
        m_heldReplies.append(char(byte));
        return;
    }
    // While the frame is still on the line, a reply can only be the PC
    // repeating its answer to the previous one.
    if (!m_txBytes.isEmpty()) {
        if (logging())
            log(QStringLiteral("<- %1 while the frame is still being sent: ignored").arg(byte));
        return;
    }
    if (byte == Repeat) {
        if (logging())
            log(QStringLiteral("<- 165, record %1 again").arg(m_recordIndex + 1));
        // The attempt number chooses the next fault in sendRecordFrame, or a sound frame when the
        // faults are used up.
        ++m_recordAttempt;
        sendRecordFrame();
        return;
    }
    if (logging())
        log(QStringLiteral("<- 170"));
    // The index moves on acceptance, not on sending. With three records, accepting index 2 makes
    // it 3, which ends the download.
    ++m_recordIndex;
    m_recordAttempt = 0;
    if (m_recordIndex >= m_config.records.size()) {
        finishCommand(Download);
        return;
    }
    sendRecordFrame();
}

// A call gives the PC the full time again. Outside a download it stops the timer, so the callers
// need not check the state.
void VocardSimulator::armGiveUpTimer()
{
    const bool downloading
        = m_state == State::DownloadWaitStart || m_state == State::DownloadWaitReply;
    if (downloading && m_config.giveUpAfterMs > 0)
        m_giveUpTimer.start(m_config.giveUpAfterMs);
    else
        m_giveUpTimer.stop();
}

void VocardSimulator::onDownloadGivenUp()
{
    // The timer can still be running after a download has ended: a kept reply that frameOut acts
    // on from a delay timer can finish the command without passing through consume.
    if (m_state != State::DownloadWaitStart && m_state != State::DownloadWaitReply)
        return;
    // Bytes still waiting for their pacing time are not silence.
    if (!m_rxBytes.isEmpty()) {
        armGiveUpTimer();
        return;
    }
    if (logging())
        log(QStringLiteral("   no byte for %1 ms: download given up").arg(m_config.giveUpAfterMs));
    ++m_downloadsGivenUp;
    // Cancels a frame that is still waiting for its delay or its second piece; it would otherwise
    // go out after the device has returned to hunting.
    ++m_frameRun;
    m_frameBusy = false;
    m_heldReplies.clear();
    m_state = State::Hunting;
}

// Sends the record at m_recordIndex, which must be within the list, with the fault due for this
// attempt. Repeated sendings also count in mayAnswerFrame.
void VocardSimulator::sendRecordFrame()
{
    if (!mayAnswerFrame())
        return;
    const int position = m_recordIndex + 1;
    // The faults of this record, in the order they are shown: first the
    // partial frame, then the bad check byte; later sendings are sound.
    QList<char> faults;
    if (m_config.partialEvery > 0 && position % m_config.partialEvery == 0)
        faults.append('p');
    if (m_config.refuseEvery > 0 && position % m_config.refuseEvery == 0)
        faults.append('c');
    // With partialEvery 2 and refuseEvery 3, record 6 has both faults: attempt 0 is partial,
    // attempt 1 has the bad check byte, and attempt 2 is sound.
    const char fault = m_recordAttempt < faults.size() ? faults.at(m_recordAttempt) : 0;

    QByteArray frame = RecordFrame::frameFor(m_config.records.at(m_recordIndex));
    if (fault == 'p') {
        frame.truncate(PartialFrameBytes);
        if (logging())
            log(QStringLiteral("-> record %1/%2, partial: %3")
                    .arg(position)
                    .arg(m_config.records.size())
                    .arg(hexBytes(frame)));
    } else if (fault == 'c') {
        // The check byte follows the record bytes. Inverting its bits guarantees a value different
        // from the right one, whatever the record holds.
        frame[RecordSize] = char(quint8(frame.at(RecordSize)) ^ 0xFF);
        if (logging())
            log(QStringLiteral("-> record %1/%2, bad check byte: %3")
                    .arg(position)
                    .arg(m_config.records.size())
                    .arg(hexBytes(frame)));
    } else {
        if (logging())
            log(QStringLiteral("-> record %1/%2: %3")
                    .arg(position)
                    .arg(m_config.records.size())
                    .arg(hexBytes(frame)));
    }
    // Faults of the way back: only the first sending of a record meets them.
    const bool first = m_recordAttempt == 0;
    // These come on top of the device's own fault on the first attempt, and a loss takes
    // precedence over a dropped byte. The emptied frame still passes through the code below, so a
    // configured delay and the end of the busy time happen as usual.
    if (first && m_config.loseEvery > 0 && position % m_config.loseEvery == 0) {
        if (logging())
            log(QStringLiteral("   record %1 lost on the way").arg(position));
        frame.clear();
    } else if (first && m_config.dropByteEvery > 0 && position % m_config.dropByteEvery == 0) {
        if (logging())
            log(QStringLiteral("   record %1 loses a byte on the way").arg(position));
        frame.remove(5, 1);
    }
    // Without a delay or gap the frame goes out within this call, and m_frameBusy stays false.
    if (m_config.frameDelayMs <= 0 && m_config.splitGapMs <= 0) {
        send(frame);
        return;
    }
    m_frameBusy = true;
    // The timers keep copies of the run number and the frame, since both the run and the current
    // record can change before they fire. Passing this as context drops them if the simulator is
    // destroyed.
    const quint64 run = m_frameRun;
    const auto afterDelay = [this, run, frame] {
        if (run != m_frameRun)
            return;
        // A partial or lost frame has at most 8 bytes and leaves no second piece, so it is sent as
        // the last one at once.
        if (m_config.splitGapMs <= 0 || frame.size() <= PartialFrameBytes) {
            sendFramePiece(frame, true);
            return;
        }
        sendFramePiece(frame.left(PartialFrameBytes), false);
        QTimer::singleShot(m_config.splitGapMs, Qt::PreciseTimer, this, [this, run, frame] {
            if (run == m_frameRun)
                sendFramePiece(frame.mid(PartialFrameBytes), true);
        });
    };
    if (m_config.frameDelayMs > 0)
        QTimer::singleShot(m_config.frameDelayMs, Qt::PreciseTimer, this, afterDelay);
    else
        afterDelay();
}

// After a first piece m_frameBusy stays true, so replies arriving in the gap are kept.
void VocardSimulator::sendFramePiece(const QByteArray &piece, bool last)
{
    send(piece);
    if (last)
        frameOut();
}

// The frame is out: the replies that came meanwhile are acted on in turn.
void VocardSimulator::frameOut()
{
    // Must be cleared before the loop, or onDownloadByte would put the replies back among the held
    // ones.
    m_frameBusy = false;
    // A reply can start another delayed frame; the loop then stops and leaves the rest for the end
    // of that frame. The byte is removed before it is acted on because that call can enter
    // frameOut again.
    while (!m_frameBusy && !m_heldReplies.isEmpty() && m_state == State::DownloadWaitReply) {
        const quint8 byte = quint8(m_heldReplies.at(0));
        m_heldReplies.remove(0, 1);
        onDownloadByte(byte);
    }
    if (m_state != State::DownloadWaitReply)
        m_heldReplies.clear();
}

// --- upload ------------------------------------------------------------------

void VocardSimulator::onUploadByte(quint8 byte)
{
    m_frame.append(char(byte));
    if (m_frame.size() < FrameSize)
        return;
    const QByteArray frame = m_frame;
    m_frame.clear();
    // The frame is already taken out of m_frame, but once the device falls silent it is neither
    // stored nor answered.
    if (!mayAnswerFrame())
        return;

    // An image takes 512 / 16 = 32 frames, so index 33 is entry 1 at offset 16. The position
    // counts from 1 for the refuseEvery test.
    const int entry = m_uploadIndex / FramesPerImage;
    const int offset = (m_uploadIndex % FramesPerImage) * 16;
    const int position = m_uploadIndex + 1;
    // The index is left unchanged, so the repeated frame lands in the same place.
    if (xorOf(frame) != 0) {
        if (logging())
            log(QStringLiteral("<- entry %1 offset %2: bad check byte, 165")
                    .arg(entry)
                    .arg(offset));
        send(Repeat);
        return;
    }
    // Remembering the index limits the refusal to one: with refuseEvery 5, index 4 is refused at
    // first and stored when it comes again.
    if (m_config.refuseEvery > 0 && position % m_config.refuseEvery == 0
        && m_refusedPosition != m_uploadIndex) {
        m_refusedPosition = m_uploadIndex;
        if (logging())
            log(QStringLiteral("<- entry %1 offset %2: refused on purpose, 165")
                    .arg(entry)
                    .arg(offset));
        send(Repeat);
        return;
    }
    // Replaces 16 bytes by 16, without the check byte, so the offsets of later entries stay valid.
    m_images.replace(entry * ImageSize + offset, 16, frame.left(16));
    ++m_uploadIndex;
    if (logging())
        log(QStringLiteral("<- entry %1 offset %2: %3, 170")
                .arg(entry)
                .arg(offset)
                .arg(hexBytes(frame.left(16))));
    send(Accept);
    if (m_uploadIndex == numVoci() * FramesPerImage)
        finishCommand(Upload);
}

// --- clock -------------------------------------------------------------------

void VocardSimulator::onClockByte(quint8 byte)
{
    m_frame.append(char(byte));
    // Eight bytes for model 1.4 and seven for older ones, check byte included. Nothing in the
    // frame tells its length, so a shorter one waits here until onIdle gives up.
    const int size = (m_config.model14 ? 7 : 6) + 1;
    if (m_frame.size() < size)
        return;
    const QByteArray frame = m_frame;
    m_frame.clear();
    if (!mayAnswerFrame())
        return;
    if (xorOf(frame) != 0) {
        if (logging())
            log(QStringLiteral("<- clock frame %1: bad check byte, 165").arg(hexBytes(frame)));
        send(Repeat);
        return;
    }
    // A clock setting has a single frame, at position 1, and 1 is a multiple of refuseEvery just
    // for the value 1. The mark 0 lets the repeated frame through.
    if (m_config.refuseEvery == 1 && m_refusedPosition != 0) {
        m_refusedPosition = 0;
        if (logging())
            log(QStringLiteral("<- clock frame %1: refused on purpose, 165").arg(hexBytes(frame)));
        send(Repeat);
        return;
    }
    // Kept with its check byte; stateReport tells by the length whether a configuration byte is
    // present.
    m_clockFrame = frame;
    if (logging())
        log(QStringLiteral("<- clock frame %1, 170").arg(hexBytes(frame)));
    send(Accept);
    finishCommand(Clock);
}

// --- sending and pacing ------------------------------------------------------

bool VocardSimulator::mayAnswerFrame()
{
    // The count runs across commands and includes refused and repeated frames. With silentAfter 2,
    // the third frame sets m_silenced, which stays set; with 0 the first one does.
    if (m_config.silentAfter >= 0 && m_framesAnswered >= m_config.silentAfter) {
        if (!m_silenced && logging())
            log(QStringLiteral("   silent from now on (after %1 frames)").arg(m_framesAnswered));
        m_silenced = true;
        return false;
    }
    ++m_framesAnswered;
    return true;
}

void VocardSimulator::send(const QByteArray &bytes)
{
    if (m_silenced || bytes.isEmpty())
        return;
    if (m_byteNs == 0) {
        writeToLine(bytes);
        return;
    }
    // An answer cannot leave before the byte it answers has arrived.
    const qint64 now = m_clock.nsecsElapsed();
    for (char b : bytes) {
        // Input is consumed up to 2 ms early, so the current time alone would place an answer too
        // soon. At 1 ms per byte, a byte due at 10 ms but consumed at 8 ms gets an answer due at
        // 11 ms, not 9.
        m_txLast = std::max({ m_txLast, now, m_rxConsumedDue }) + m_byteNs;
        m_txBytes.append(b);
        m_txDue.push_back(m_txLast);
    }
    // Inside pump the running loop picks up the new bytes itself. Called from a delay timer, send
    // has to start it, or nothing would release them.
    if (!m_pumping)
        pump();
}

void VocardSimulator::writeToLine(const QByteArray &bytes)
{
    m_bytesSent += bytes.size();
    m_line->write(bytes);
}

// Lets go of every byte whose time has come, in both directions, then sleeps
// until the next one is due.
void VocardSimulator::pump()
{
    m_pumping = true;
    for (;;) {
        // Read again in each round, because writing and handling bytes take time in which more may
        // become due.
        const qint64 limit = m_clock.nsecsElapsed() + kSlackNs;
        qsizetype ready = 0;
        // Due times rise along the queue, so counting stops at the first byte that is too early.
        while (ready < m_txBytes.size() && m_txDue[ready] <= limit)
            ++ready;
        if (ready > 0) {
            // Kept for onReadyRead: a reply to these bytes must not be timed before they have
            // crossed the line.
            m_txReleasedDue = m_txDue[ready - 1];
            const QByteArray out = m_txBytes.left(ready);
            m_txBytes.remove(0, ready);
            m_txDue.erase(m_txDue.begin(), m_txDue.begin() + ready);
            writeToLine(out);
        }
        // One byte per round, so that its answer is timed and, if due, written before the next
        // byte is handled. Its due time is saved first because send uses it for that answer.
        if (!m_rxBytes.isEmpty() && m_rxDue.front() <= limit) {
            const quint8 b = quint8(m_rxBytes.at(0));
            m_rxConsumedDue = m_rxDue.front();
            m_rxBytes.remove(0, 1);
            m_rxDue.pop_front();
            consume(b);
            continue; // the byte may have queued an answer that is due at once
        }
        if (ready == 0)
            break;
    }
    m_pumping = false;
    armIdleTimer();

    qint64 next = -1;
    if (!m_txDue.empty())
        next = m_txDue.front();
    if (!m_rxDue.empty())
        next = next < 0 ? m_rxDue.front() : std::min(next, m_rxDue.front());
    if (next < 0)
        return;
    // Rounded up to whole ms: a byte due in 5.3 ms leaves 3.3 ms to wait, so the timer runs for 4.
    // Rounding down would wake too early and find nothing to do; rounding up costs less than 1 ms
    // of the 2 ms lead.
    const qint64 waitNs = next - kSlackNs - m_clock.nsecsElapsed();
    const int waitMs = waitNs <= 0 ? 0 : int((waitNs + 999'999) / 1'000'000);
    m_paceTimer.start(waitMs);
}

// --- state report --------------------------------------------------------------

QStringList VocardSimulator::stateReport() const
{
    QStringList lines;
    lines << QStringLiteral("users %1").arg(m_config.users)
          << QStringLiteral("model %1")
                 .arg(m_config.model14 ? QStringLiteral("1.4") : QStringLiteral("older"))
          << QStringLiteral("downloads %1").arg(m_completed[Download])
          << QStringLiteral("uploads %1").arg(m_completed[Upload])
          << QStringLiteral("resets %1").arg(m_completed[Reset])
          << QStringLiteral("reset %1")
                 .arg(m_completed[Reset] > 0 ? QStringLiteral("yes") : QStringLiteral("no"))
          << QStringLiteral("clocks %1").arg(m_completed[Clock])
          << QStringLiteral("records %1").arg(m_config.records.size());

    if (m_clockFrame.isEmpty()) {
        lines << QStringLiteral("clock none");
    } else {
        lines << QStringLiteral("clock %1").arg(hexBytes(m_clockFrame));
        const auto b = [&](int i) { return int(quint8(m_clockFrame.at(i))); };
        const int year = 1980 + b(0);
        const int month = decodeMonth(quint8(b(1)));
        // The day is decoded with the month and year, so it needs a valid month. Otherwise day 0
        // makes the date invalid and the report says so.
        const int day
            = month >= 1 && month <= 12 ? decodeDay(quint8(b(2)), quint8(month), qint16(year)) : 0;
        const QDate date(year, month, day);
        const int hour = decodeHour(quint8(b(3)));
        const int minute = decodeMinute(quint8(b(4)));
        const int second = decodeSecond(quint8(b(5)));
        if (date.isValid() && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0
            && second < 60)
            lines << QStringLiteral("clock-time %1 %2:%3:%4")
                         .arg(date.toString(Qt::ISODate))
                         .arg(hour, 2, 10, QLatin1Char('0'))
                         .arg(minute, 2, 10, QLatin1Char('0'))
                         .arg(second, 2, 10, QLatin1Char('0'));
        else
            lines << QStringLiteral("clock-time invalid");
        // Eight bytes are the longer frame: byte 6 is the configuration and byte 7 the check byte.
        if (m_clockFrame.size() == 8)
            lines << QStringLiteral("config %1").arg(Hex(b(6), 2));
    }

    lines << QStringLiteral("upload-frames %1").arg(m_uploadIndex);
    if (m_uploadStarted) {
        // Rounded up so that a partly received image is listed too: 33 frames give (33 + 31) / 32
        // = 2 entries, and 0 frames give none.
        const int entries = (m_uploadIndex + FramesPerImage - 1) / FramesPerImage;
        for (int e = 0; e < entries; ++e) {
            lines << QStringLiteral("image %1").arg(e);
            for (int off = 0; off < ImageSize; off += 16) {
                QString hex;
                hex.reserve(32);
                for (int i = 0; i < 16; ++i)
                    hex += Hex(quint8(m_images.at(e * ImageSize + off + i)), 2);
                lines << hex;
            }
        }
    }
    return lines;
}

// A failed write leads to a warning and nothing more, so the command still completes for the PC.
void VocardSimulator::writeStateFile()
{
    if (m_config.stateFile.isEmpty())
        return;
    if (!TextFile::writeLinesAtomic(m_config.stateFile, stateReport()))
        qWarning("vocard-sim: cannot write the state file %s", qPrintable(m_config.stateFile));
}
