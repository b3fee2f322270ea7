#pragma once

#include "device/operationfeedback.h"

#include <QObject>

class DeviceLink;
class Stringhe;

// PulsAzzReg: clears the device's call register once the operator has said Yes.
// Runs inside the call from start to end; its wait lets the event loop run.
class RegisterReset : public QObject {
    Q_OBJECT
public:
    RegisterReset(DeviceLink &link, const Stringhe &texts, OperationFeedback &feedback,
        QObject *parent = nullptr);

    // The whole reset with the access code `code`; Declined when the answer is No.
    OperationOutcome PulsAzzReg(const QString &code);

Q_SIGNALS:
    void finished(OperationOutcome outcome);

private:
    OperationOutcome run(const QString &code);

    DeviceLink &m_link;
    const Stringhe &m_texts;
    OperationFeedback &m_feedback;
};
