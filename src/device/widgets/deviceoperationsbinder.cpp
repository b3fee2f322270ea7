#include "device/widgets/deviceoperationsbinder.h"

#include "base/activitylog.h"
#include "device/clocksetting.h"
#include "device/devicelink.h"
#include "device/registerreset.h"
#include "device/rightsupload.h"
#include "device/widgets/accesscodebox.h"
#include "params/deviceparams.h"

#include <QProgressBar>
#include <QPushButton>

DeviceOperationsBinder::DeviceOperationsBinder(const DeviceOperationControls &controls,
    DeviceLink &link, RightsTables &tables, const Stringhe &texts, const DeviceParams &params,
    ActivityLog &log, const AccessCodeBox &accessCode, QObject *parent)
    : QObject(parent)
    , m_invNum(controls.InvNum)
    , m_trasmOra(controls.TrasmORA)
    , m_pulsAzzReg(controls.PulsAzzReg)
    , m_acquisisci(controls.Acquisisci)
    , m_progress(controls.Progresso0)
    , m_link(link)
    , m_params(params)
    , m_log(log)
    , m_accessCode(accessCode)
    , m_upload(new RightsUpload(link, tables, texts, *this, this))
    , m_clock(new ClockSetting(link, texts, *this, this))
    , m_reset(new RegisterReset(link, texts, *this, this))
{
    // The code, the model and the configuration byte are read at each click.
    if (m_invNum)
        connect(m_invNum, &QPushButton::clicked, this,
            [this] { m_upload->InvNum(m_accessCode.code()); });
    if (m_trasmOra)
        connect(m_trasmOra, &QPushButton::clicked, this, [this] {
            m_clock->TrasmORA(m_accessCode.code(), m_params.Modello14, m_params.ByteConfig);
        });
    if (m_pulsAzzReg)
        connect(m_pulsAzzReg, &QPushButton::clicked, this,
            [this] { m_reset->PulsAzzReg(m_accessCode.code()); });
    connect(&m_link, &DeviceLink::currentChanged, this, &DeviceOperationsBinder::updateButtons);
    updateButtons(m_link.current());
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

void DeviceOperationsBinder::logLine(const QString &text)
{
    m_log.AggRegistro(text);
}

void DeviceOperationsBinder::progressStarted(int maximum)
{
    if (QProgressBar *bar = m_progress) {
        bar->setMaximum(maximum);
        bar->setValue(0);
        bar->setVisible(true);
    }
}

void DeviceOperationsBinder::progressChanged(int value)
{
    if (QProgressBar *bar = m_progress)
        bar->setValue(value);
}

void DeviceOperationsBinder::progressEnded()
{
    if (QProgressBar *bar = m_progress)
        bar->setVisible(false);
}
