/*
 * Turns button clicks into device operations, and their signals into log lines, a progress bar and
 * message boxes. A click passes whatever busy check or question it has, reads the access code and
 * calls start(); what happens next comes back through the signals connected in bind(). The link is
 * the shared state: the name of its current holder, empty when it is free, decides which buttons
 * are enabled. An outcome opens a box only when it carries a text.
 */
#include "device/widgets/deviceoperationsbinder.h"
#include "device/widgets/porterror.h"

#include "base/activitylog.h"
#include "base/texthelpers.h"
#include "device/clocksetting.h"
#include "device/devicelink.h"
#include "device/devicemessages.h"
#include "device/registerreset.h"
#include "device/rightsupload.h"
#include "device/widgets/accesscodebox.h"
#include "lang/stringhe.h"
#include "params/deviceparams.h"

#include <QProgressBar>
#include <QPushButton>

DeviceOperationsBinder::DeviceOperationsBinder(const DeviceOperationControls &controls,
    DeviceLink &link, RightsTables &tables, const Stringhe &texts, const DeviceParams &params,
    ActivityLog &log, const AccessCodeBox &accessCode, Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_invNum(controls.InvNum)
    , m_trasmOra(controls.TrasmORA)
    , m_pulsAzzReg(controls.PulsAzzReg)
    , m_acquisisci(controls.Acquisisci)
    , m_progress(controls.Progresso0)
    , m_link(link)
    , m_texts(texts)
    , m_params(params)
    , m_log(log)
    , m_accessCode(accessCode)
    , m_dialogs(dialogs)
    , m_upload(new RightsUpload(link, tables, texts, this))
    , m_clock(new ClockSetting(link, texts, this))
    , m_reset(new RegisterReset(link, texts, this))
{
    for (DeviceOperation *op :
        std::initializer_list<DeviceOperation *> { m_upload, m_clock, m_reset })
        bind(*op);
    if (m_invNum)
        connect(m_invNum, &QPushButton::clicked, this, &DeviceOperationsBinder::InvNum);
    if (m_trasmOra)
        connect(m_trasmOra, &QPushButton::clicked, this, &DeviceOperationsBinder::TrasmORA);
    if (m_pulsAzzReg)
        connect(m_pulsAzzReg, &QPushButton::clicked, this, &DeviceOperationsBinder::PulsAzzReg);
    connect(&m_link, &DeviceLink::currentChanged, this, &DeviceOperationsBinder::updateButtons);
    // currentChanged tells only of later changes; without this call a link already held at
    // construction would leave the buttons enabled.
    updateButtons(m_link.current());
}

void DeviceOperationsBinder::bind(DeviceOperation &operation)
{
    connect(&operation, &DeviceOperation::logLine, this,
        [this](const QString &text) { m_log.AggRegistro(text); });
    connect(&operation, &DeviceOperation::progressStarted, this, [this](int maximum) {
        // Null when no bar was given or it has been destroyed. For the upload the maximum is
        // entries times 512: 3 entries give 1536, and the frame at entry 1, position 16 reports
        // 528.
        if (QProgressBar *bar = m_progress) {
            bar->setMaximum(maximum);
            bar->setValue(0);
            bar->setVisible(true);
        }
    });
    connect(&operation, &DeviceOperation::progressChanged, this, [this](int value) {
        if (QProgressBar *bar = m_progress)
            bar->setValue(value);
    });
    connect(&operation, &DeviceOperation::progressEnded, this, [this] {
        if (QProgressBar *bar = m_progress)
            bar->setVisible(false);
    });
    // An alert does not end the operation: after the upload's answer timeout the box appears while
    // a late reply can still carry the upload on. Silent selects the critical icon.
    connect(&operation, &DeviceOperation::alert, this,
        [this](const QString &detail) { showOutcome(OperationOutcome::Silent, detail); });
    connect(&operation, &DeviceOperation::finished, this, &DeviceOperationsBinder::showOutcome);
}

void DeviceOperationsBinder::InvNum()
{
    // Busy is tested first, so no question appears while the link is held. Without a confirmation
    // callback both tests are skipped and start() itself turns a busy link away.
    if (m_confirmUpload && (m_link.isBusy() || !m_confirmUpload()))
        return;
    m_upload->start(m_accessCode.code());
}

void DeviceOperationsBinder::TrasmORA()
{
    m_clock->start(m_accessCode.code(), m_params.Modello14, m_params.ByteConfig);
}

void DeviceOperationsBinder::PulsAzzReg()
{
    if (m_link.isBusy())
        return;
    // The handler takes over completely and nothing is started here; it has to call
    // startRegisterReset() once its own question is answered.
    if (m_clearHandler) {
        m_clearHandler();
        return;
    }
    // Anything but Yes leaves the device and the port alone.
    if (!m_dialogs.askYesNoDefaultNo(FormattaStringa(m_texts.AvvisoSvuotaReg(), 55),
            m_texts.TitoloAttenz(), Dialogs::Icon::Question))
        return;
    startRegisterReset();
}

void DeviceOperationsBinder::startRegisterReset()
{
    m_reset->start(m_accessCode.code());
}

void DeviceOperationsBinder::stopAll()
{
    m_upload->stop();
    m_clock->stop();
    m_reset->stop();
}

void DeviceOperationsBinder::updateButtons(const QString &operation)
{
    const bool idle = operation.isEmpty();
    for (QPushButton *b : { m_invNum.data(), m_trasmOra.data(), m_pulsAzzReg.data() })
        if (b)
            b->setEnabled(idle);
    if (m_acquisisci)
        m_acquisisci->setEnabled(idle || operation == OperationName::Download);
}

void DeviceOperationsBinder::showOutcome(OperationOutcome outcome, const QString &detail)
{
    // The reset finishes without a text on success and on refusal alike, so neither opens a box; a
    // success still leaves its log line.
    if (detail.isEmpty())
        return;
    switch (outcome) {
    case OperationOutcome::PortError:
        ErrorePortaSer(m_dialogs, detail);
        return;
    case OperationOutcome::BadRights:
    case OperationOutcome::BadClock:
        showMessage(detail, DeviceMessages::errorTitle(), Dialogs::Icon::Exclamation);
        return;
    default:
        // The answer timeout (ErrCod), a give-up, a failed line.
        showMessage(detail, DeviceMessages::errorTitle(), Dialogs::Icon::Critical);
        return;
    }
}

void DeviceOperationsBinder::showMessage(
    const QString &detail, const QString &title, Dialogs::Icon icon)
{
    m_dialogs.message(FormattaStringa(detail, 55), title, icon);
}
