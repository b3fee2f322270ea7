#pragma once

#include "device/commandexchange.h"

// Clears the device's call register: the command block one byte per write, and the
// device's reply. The operator's confirmation is asked by the face before start().
class RegisterReset : public CommandExchange {
    Q_OBJECT
public:
    RegisterReset(DeviceLink &link, const Stringhe &texts, QObject *parent = nullptr);

    QString name() const override;

    // Starts the reset with the access code `code`. False when it ended at once
    // (a busy link, no port); finished() has then been emitted.
    bool start(const QString &code);

private:
    void onReply(quint8 reply) override;
    void onAnswerTimeout() override;
};
