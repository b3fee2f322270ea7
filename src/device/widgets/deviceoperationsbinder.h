#pragma once

#include "base/dialogs.h"
#include "device/operationfeedback.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class AccessCodeBox;
class ActivityLog;
class ClockSetting;
class DeviceLink;
class DeviceOperation;
class DeviceParams;
class QProgressBar;
class QPushButton;
class RegisterReset;
class RightsTables;
class RightsUpload;
class Stringhe;

// The buttons that start a device operation, and the upload's progress bar.
struct DeviceOperationControls {
    QPushButton *InvNum = nullptr;
    QPushButton *TrasmORA = nullptr;
    QPushButton *PulsAzzReg = nullptr;
    QPushButton *Acquisisci = nullptr; // only enabled and disabled here
    QProgressBar *Progresso0 = nullptr;
};

// Binds the rights upload (InvNum, Progresso0), the clock setting (TrasmORA) and the
// register reset (PulsAzzReg) to the window, and is their face: log lines go to the
// activity log, progress to Progresso0 (shown only during an upload), and every
// message the operations report is shown in a message box the moment it comes.
// The reset's question is asked here (or by the window's clear handler), and
// the upload's confirmation, before anything touches the device.
//
// While any device operation (or the port scan) runs, the buttons that start the
// others are disabled; during a download Acquisisci stays enabled, since a new
// click restarts it. They are enabled again however the operation ends.
class DeviceOperationsBinder : public QObject {
    Q_OBJECT
public:
    DeviceOperationsBinder(const DeviceOperationControls &controls, DeviceLink &link,
        RightsTables &tables, const Stringhe &texts, const DeviceParams &params, ActivityLog &log,
        const AccessCodeBox &accessCode, Dialogs &dialogs, QObject *parent = nullptr);

    RightsUpload &upload() { return *m_upload; }
    ClockSetting &clockSetting() { return *m_clock; }
    RegisterReset &registerReset() { return *m_reset; }

    // The three buttons. The code, the model and the configuration byte are read
    // at each click.
    void InvNum();
    void TrasmORA();
    void PulsAzzReg();

    // Ends whatever of the three runs, without a message (the window closes).
    void stopAll();

    // The window that can download before clearing asks its own question:
    // PulsAzzReg then calls handler in place of the Yes/No (never while the
    // link is busy).
    void setClearHandler(std::function<void()> handler) { m_clearHandler = std::move(handler); }
    // The reset with the code of the moment, without a question (asked already).
    void startRegisterReset();
    // Asked at InvNum before anything is sent (never while the link is busy);
    // false leaves the device and the port alone.
    void setUploadConfirmation(std::function<bool()> confirm)
    {
        m_confirmUpload = std::move(confirm);
    }

private:
    void bind(DeviceOperation &operation);
    void updateButtons(const QString &operation);
    void showOutcome(OperationOutcome outcome, const QString &detail);
    void showMessage(const QString &detail, const QString &title, Dialogs::Icon icon);

    QPointer<QPushButton> m_invNum, m_trasmOra, m_pulsAzzReg, m_acquisisci;
    QPointer<QProgressBar> m_progress;
    DeviceLink &m_link;
    const Stringhe &m_texts;
    const DeviceParams &m_params;
    ActivityLog &m_log;
    const AccessCodeBox &m_accessCode;
    Dialogs &m_dialogs;
    RightsUpload *m_upload;
    ClockSetting *m_clock;
    RegisterReset *m_reset;
    std::function<void()> m_clearHandler;
    std::function<bool()> m_confirmUpload;
};
