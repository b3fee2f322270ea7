#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Where the access codes of the devices are kept: the system's own store of
// secrets (the Credential Manager on Windows, the desktop's secret service on
// Linux), one entry per device of the list, never a file of ours. Every call
// answers later, through done, from the event loop; nothing waits.
class SecretStore {
public:
    enum class Status {
        Done, // read (secret set), written or removed
        Missing, // no code is kept for the device
        Unavailable, // no store can be reached here (error says why)
    };
    struct Result {
        Status status = Status::Unavailable;
        QString secret;
        QString error;
    };
    using Done = std::function<void(const Result &)>;

    virtual ~SecretStore() = default;
    virtual void read(const QString &device, Done done) = 0;
    virtual void write(const QString &device, const QString &secret, Done done) = 0;
    virtual void remove(const QString &device, Done done) = 0;

    // The store of the system (secretstore_keychain.cpp).
    static std::unique_ptr<SecretStore> system();

    // A code handed to a service by its manager: systemd's credential
    // vocard-code-NAME in $CREDENTIALS_DIRECTORY. Nothing when there is none.
    static std::optional<QString> serviceCredential(const QString &device);
    static QString credentialName(const QString &device)
    {
        return QStringLiteral("vocard-code-") + device;
    }
};
