#include "device/rightsupload.h"

#include "base/texthelpers.h"
#include "device/checkbyte.h"
#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "device/portscan.h"
#include "device/serialport.h"
#include "lang/stringhe.h"
#include "rights/rightstables.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// The row whose number no longer fits in a list that is too long.
int firstRowBeyond(const RightsTables &tables, int voce, int lista)
{
    int used = 0;
    for (int r = 1; r <= RightsTables::NumRighe; ++r) {
        const QString s = tables.DirittiUtente(lista, r, voce);
        used += s.isEmpty() ? 1 : int(s.size()) + 1;
        if (!s.isEmpty() && used > RightsTables::DimImmagine)
            return r;
    }
    return 0;
}

void yieldOnce()
{
    QCoreApplication::processEvents();
}

} // namespace

RightsUpload::RightsUpload(DeviceLink &link, RightsTables &tables, const Stringhe &texts,
    OperationFeedback &feedback, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_tables(tables)
    , m_texts(texts)
    , m_feedback(feedback)
{
    m_giveUp.setSingleShot(true);
    m_giveUp.setInterval(10000);
    connect(&m_giveUp, &QTimer::timeout, this, &RightsUpload::onGiveUp);
}

QByteArray RightsUpload::frame(int voce, int pos) const
{
    QByteArray f = m_images.mid(voce * RightsTables::DimImmagine + pos, FrameData);
    if (f.size() != FrameData)
        return {};
    f.append(char(xorOf(f)));
    return f;
}

void RightsUpload::refuse(OperationOutcome outcome)
{
    m_link.end(OperationName::Upload);
    Q_EMIT finished(outcome);
}

bool RightsUpload::InvNum(const QString &code)
{
    if (isRunning() || !m_link.begin(OperationName::Upload)) {
        Q_EMIT finished(OperationOutcome::Busy);
        return false;
    }
    const QPointer<RightsUpload> self(this);

    // A number the image cannot carry would reach the device cut or changed.
    if (const auto problem = m_tables.findImageProblem()) {
        const int riga = problem->kind == RightsTables::ImageProblem::Kind::ListTooLong
            ? firstRowBeyond(m_tables, problem->voce, problem->lista)
            : problem->riga;
        m_link.dialogs().message(
            FormattaStringa(
                DeviceMessages::badRights(*problem, m_tables.NomiUtenti(problem->voce), riga), 55),
            DeviceMessages::errorTitle(), Dialogs::Icon::Exclamation);
        if (self)
            refuse(OperationOutcome::BadRights);
        return false;
    }

    const QByteArray block = m_link.chiave().GenChiave(DeviceCommand::UploadRights, code);
    m_numVoci = m_tables.NumVoci();
    m_feedback.progressStarted(m_numVoci * RightsTables::DimImmagine);
    m_voce = 0;
    m_pos = 0;

    m_link.closeBoth();
    yieldOnce();
    if (!self)
        return false;
    SerialPort &port = m_link.MSComm2();
    if (!port.open()) {
        ErrorePortaSer(m_link.dialogs(), m_texts.MessErrSer());
        if (!self)
            return false;
        m_feedback.progressEnded();
        refuse(OperationOutcome::PortError);
        return false;
    }
    yieldOnce();
    if (!self)
        return false;
    m_tables.CreaTabUte();
    m_images.clear();
    for (int v = 0; v < m_numVoci; ++v)
        m_images += m_tables.TabUte(v);

    m_bloccoInviato = false;
    m_state = State::WaitingGoAhead;
    connect(&port, &SerialPort::received, this, &RightsUpload::onReceived);
    connect(&port, &SerialPort::lineError, this, &RightsUpload::onLineError);
    connect(&m_link.Timer2(), &QTimer::timeout, this, &RightsUpload::onTimer2);
    port.setReceiveThreshold(1);
    if (!port.write(block)) {
        failLine(port.errorString());
        return false;
    }
    m_link.Timer3().start();
    m_giveUp.start();
    return true;
}

void RightsUpload::onReceived()
{
    if (m_state == State::Idle)
        return;
    SerialPort &port = m_link.MSComm2();
    QTimer &timer2 = m_link.Timer2();
    timer2.stop();
    const QByteArray got = port.read();
    if (got.isEmpty()) {
        if (m_state == State::FrameOutstanding)
            timer2.start();
        return;
    }
    m_giveUp.start(); // the device is there

    if (quint8(got.at(0)) == Accept && m_bloccoInviato) {
        m_link.Timer3().stop();
        m_pos = (m_pos + FrameData) & (RightsTables::DimImmagine - 1);
        if (m_pos == 0) {
            ++m_voce;
            if (m_voce == m_numVoci) {
                m_feedback.logLine(m_texts.Finito());
                stop(OperationOutcome::Success);
                return;
            }
        }
    }
    // The go-ahead, an acceptance or a refusal: the frame at the current position.
    if (!sendFrame())
        return;
    timer2.start();
    m_feedback.progressChanged(m_voce * RightsTables::DimImmagine + m_pos);
    m_bloccoInviato = true;
    m_state = State::FrameOutstanding;
}

bool RightsUpload::sendFrame()
{
    SerialPort &port = m_link.MSComm2();
    if (!port.write(frame(m_voce, m_pos))) {
        failLine(port.errorString());
        return false;
    }
    return true;
}

void RightsUpload::onTimer2()
{
    // Timer2 runs only while a frame is outstanding; a tick queued before the
    // state moved on has nothing to send.
    if (m_state != State::FrameOutstanding)
        return;
    SerialPort &port = m_link.MSComm2();
    const QByteArray f = frame(m_voce, m_pos);
    for (char b : f) {
        if (!port.write(QByteArray(1, b))) {
            failLine(port.errorString());
            return;
        }
    }
}

void RightsUpload::onGiveUp()
{
    if (m_state == State::Idle)
        return;
    const int seconds = qMax(1, (m_giveUp.interval() + 999) / 1000);
    stop(OperationOutcome::Silent, DeviceMessages::uploadGivenUp(seconds));
}

void RightsUpload::onLineError(const QString &message)
{
    if (m_state == State::Idle)
        return;
    failLine(message);
}

void RightsUpload::failLine(const QString &detail)
{
    stop(OperationOutcome::PortError, DeviceMessages::lineFailed(detail));
}

void RightsUpload::stop(OperationOutcome outcome, const QString &message)
{
    m_state = State::Idle;
    SerialPort &port = m_link.MSComm2();
    disconnect(&port, nullptr, this, nullptr);
    disconnect(&m_link.Timer2(), nullptr, this, nullptr);
    m_giveUp.stop();
    m_link.Timer2().stop();
    if (outcome != OperationOutcome::Success)
        m_link.Timer3().stop();
    port.setReceiveThreshold(0);
    port.close();
    m_feedback.progressEnded();
    const QPointer<RightsUpload> self(this);
    if (!message.isEmpty())
        m_link.dialogs().message(
            FormattaStringa(message, 55), DeviceMessages::errorTitle(), Dialogs::Icon::Critical);
    if (!self)
        return;
    m_link.end(OperationName::Upload);
    Q_EMIT finished(outcome);
}
