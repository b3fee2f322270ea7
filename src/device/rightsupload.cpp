#include "device/rightsupload.h"

#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "lang/stringhe.h"
#include "rights/rightstables.h"

namespace {

// The row whose number no longer fits in a list that is too long.
int firstRowBeyond(const RightsTables &tables, int voce, int lista)
{
    int used = 0;
    for (int r = 1; r <= RightsTables::NumRighe; ++r) {
        const QString s = tables.DirittiUtente(voce, lista, r);
        used += s.isEmpty() ? 1 : int(s.size()) + 1;
        if (!s.isEmpty() && used > RightsTables::DimImmagine)
            return r;
    }
    return 0;
}

} // namespace

RightsUpload::RightsUpload(
    DeviceLink &link, RightsTables &tables, const Stringhe &texts, QObject *parent)
    : CommandExchange(link, texts, parent)
    , m_tables(tables)
{
    m_resend.setInterval(DeviceTiming::Resend);
    m_giveUp.setSingleShot(true);
    m_giveUp.setInterval(DeviceTiming::UploadGiveUp);
    connect(&m_resend, &QTimer::timeout, this, &RightsUpload::onResend);
    connect(&m_giveUp, &QTimer::timeout, this, &RightsUpload::onGiveUp);
}

QString RightsUpload::name() const
{
    return OperationName::Upload;
}

QByteArray RightsUpload::frame(int voce, int pos) const
{
    QByteArray f = m_images.mid(voce * RightsTables::DimImmagine + pos, FrameData);
    if (f.size() != FrameData)
        return {};
    f.append(char(xorOf(f)));
    return f;
}

QString RightsUpload::badRightsMessage() const
{
    const auto problem = m_tables.findImageProblem();
    if (!problem)
        return {};
    const int riga = problem->kind == RightsTables::ImageProblem::Kind::ListTooLong
        ? firstRowBeyond(m_tables, problem->voce, problem->lista)
        : problem->riga;
    return DeviceMessages::badRights(
        *problem, m_tables.NomiUtenti(problem->voce), riga, m_texts.extra());
}

bool RightsUpload::start(const QString &code)
{
    if (!begin())
        return false;
    m_state = State::Idle;
    m_images.clear();

    // A number the image cannot carry would reach the device cut or changed.
    const QString bad = badRightsMessage();
    if (!bad.isEmpty()) {
        finish(OperationOutcome::BadRights, bad);
        return false;
    }

    const QByteArray block = m_link.chiave().GenChiave(DeviceCommand::UploadRights, code);
    m_numVoci = m_tables.NumVoci();
    m_voce = 0;
    m_pos = 0;
    m_bloccoInviato = false;
    m_progressShown = true;
    Q_EMIT progressStarted(m_numVoci * RightsTables::DimImmagine);

    if (!openPort())
        return false;
    m_tables.CreaTabUte();
    for (int v = 0; v < m_numVoci; ++v)
        m_images += m_tables.TabUte(v);

    m_state = State::WaitingGoAhead;
    m_link.chiave().hideCodeInTrace(m_link.MSComm2());
    if (!send(block, false))
        return false;
    startAnswerTimeout();
    m_giveUp.start();
    return true;
}

void RightsUpload::onReply(quint8 reply)
{
    if (m_state == State::Idle)
        return;
    m_resend.stop();
    if (m_state == State::WaitingGoAhead) {
        m_giveUp.start(); // the device is there and takes the upload
    } else if (reply == DeviceReply::Accept && m_bloccoInviato) {
        stopAnswerTimeout();
        m_giveUp.start(); // only a frame taken counts as progress
        m_pos = (m_pos + FrameData) & (RightsTables::DimImmagine - 1);
        if (m_pos == 0 && ++m_voce == m_numVoci) {
            Q_EMIT logLine(m_texts.Finito());
            finish(OperationOutcome::Success);
            return;
        }
    }
    // The go-ahead, an acceptance or a refusal: the frame at the current position.
    if (!send(frame(m_voce, m_pos), false))
        return;
    m_resend.start();
    Q_EMIT progressChanged(m_voce * RightsTables::DimImmagine + m_pos);
    m_bloccoInviato = true;
    m_state = State::FrameOutstanding;
}

void RightsUpload::onResend()
{
    // Timer2 runs only while a frame is outstanding; a tick queued before the
    // state moved on has nothing to send.
    if (m_state == State::FrameOutstanding)
        send(frame(m_voce, m_pos), true);
}

void RightsUpload::onAnswerTimeout()
{
    // The message, and no more resends; the upload does not watch Annullato, so a
    // reply that still comes carries it on, and the give-up ends it otherwise.
    m_resend.stop();
    Q_EMIT alert(m_texts.ErrCod());
}

void RightsUpload::onGiveUp()
{
    if (m_state == State::Idle)
        return;
    const int seconds = qMax(1, (m_giveUp.interval() + 999) / 1000);
    finish(OperationOutcome::Silent, DeviceMessages::uploadGivenUp(seconds, m_texts.extra()));
}

void RightsUpload::endOwn()
{
    m_state = State::Idle;
    m_resend.stop();
    m_giveUp.stop();
    if (m_progressShown) {
        m_progressShown = false;
        Q_EMIT progressEnded();
    }
}

bool RightsUpload::fireTimerForTest(TimerForTest which)
{
    QTimer &timer = which == TimerForTest::Resend ? m_resend : m_giveUp;
    if (!timer.isActive())
        return false;
    if (timer.isSingleShot())
        timer.stop();
    which == TimerForTest::Resend ? onResend() : onGiveUp();
    return true;
}
