/*
 * Reads, writes and deletes one secret per device in the system's keychain. Each call builds a
 * QtKeychain job and hands it to run(), which starts it and turns its outcome into the Result
 * given to done.
 */
#include "settings/secretstore.h"

#include <qt6keychain/keychain.h>

// Every system's store through QtKeychain. It is never allowed to fall back
// to a file of its own: without a store the code is asked for.
namespace {

// Part of the address of each stored entry: under another name, codes saved earlier are no longer
// found.
const QString kService = QStringLiteral("Vocard access code");

class KeychainStore : public SecretStore {
public:
    void read(const QString &device, Done done) override
    {
        auto *job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(device);
        // The job deletes itself only after finished() has been handled, so its text can still be
        // read here.
        run(job, [job, done](const Result &r) {
            Result out = r;
            if (out.status == Status::Done)
                out.secret = job->textData();
            done(out);
        });
    }
    void write(const QString &device, const QString &secret, Done done) override
    {
        auto *job = new QKeychain::WritePasswordJob(kService);
        job->setKey(device);
        job->setTextData(secret);
        run(job, std::move(done));
    }
    void remove(const QString &device, Done done) override
    {
        auto *job = new QKeychain::DeletePasswordJob(kService);
        job->setKey(device);
        run(job, std::move(done));
    }

private:
    static void run(QKeychain::Job *job, Done done)
    {
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job *j) {
            Result r;
            switch (j->error()) {
            case QKeychain::NoError:
                r.status = Status::Done;
                break;
            case QKeychain::EntryNotFound:
                r.status = Status::Missing;
                break;
            // Every other error, a refused access included, becomes Unavailable; only an entry
            // that does not exist counts as Missing.
            default:
                r.status = Status::Unavailable;
                r.error = j->errorString();
                break;
            }
            done(r);
        });
        job->start();
    }
};

} // namespace

std::unique_ptr<SecretStore> SecretStore::system()
{
    return std::make_unique<KeychainStore>();
}
