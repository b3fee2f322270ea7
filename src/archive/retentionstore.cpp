/*
 * Stores, clears and runs the rules for how long calls are kept, as a thin layer over the
 * Retention functions and the archive connection. Setting or clearing a policy is one transaction
 * that changes the table and writes the access log line. Reading, previewing and applying hand the
 * database to Retention and turn a failed call into this store's error. The day that ages are
 * counted from is the one given to the constructor, so it stays the same for the object's life.
 */
#include "archive/retentionstore.h"
#include "archive/archivekeys.h"

#include "archive/accessdetails.h"

#include <QSqlError>

using K = ArchiveKey;

namespace {

// A policy as the access log keeps it: no number, only months and digits.
AccessDetails policyDetails(const RetentionPolicy &policy)
{
    // Months that are not set leave their key out instead of writing a zero. A whole-archive
    // policy with fullMonths 12, no maskedMonths and depth 3 gives whole 12 and digits 3, with no
    // device and no counts.
    AccessDetails d(AccessDetails::Kind::PolicySet);
    if (!policy.device.isEmpty())
        d.set(QLatin1String("device"), policy.device);
    if (policy.fullMonths)
        d.set(QLatin1String("whole"), *policy.fullMonths);
    if (policy.maskedMonths)
        d.set(QLatin1String("counts"), *policy.maskedMonths);
    return d.set(QLatin1String("digits"), policy.maskDigits);
}

} // namespace

std::optional<QList<RetentionPolicy>> RetentionStore::retentionPolicies()
{
    // The stored error is cleared before the local variable is declared, because from there on the
    // local hides the method of the same name.
    error() = {};
    QSqlError error;
    std::optional<QList<RetentionPolicy>> out = Retention::policies(database(), &error);
    if (!out)
        fail(error, phrase(K::FaseLetturaPolitica));
    return out;
}

bool RetentionStore::setRetentionPolicy(const RetentionPolicy &policy)
{
    error() = {};
    if (refuse(policy.problem(texts()), phrase(K::NomeArchPolitica)))
        return false;
    if (!policy.device.isEmpty() && refuseDevice(policy.device))
        return false;
    if (!m_c.isOpen() || !begin())
        return false;
    // Id 0 stands for the whole archive in retention_policy. clearRetentionPolicy deletes by the
    // same 0, so the two must agree.
    qint64 device = 0;
    if (!policy.device.isEmpty()) {
        const std::optional<qint64> id = deviceId(policy.device, true);
        if (!id)
            return rollback(), false;
        device = *id;
    }
    // An age that is not set is stored as a typed SQL NULL, which keeps "never" apart from zero
    // months.
    const auto orNull = [](const std::optional<int> &months) {
        return months ? QVariant(*months) : sqlNull<int>();
    };
    const QString doing = phrase(K::FaseScritturaPolitica);
    if (!exec({ QStringLiteral("DELETE FROM retention_policy WHERE device_id = ?"), { device } },
            doing))
        return false;
    // The log line belongs to the same transaction as the row, so if either write fails neither is
    // kept.
    if (!exec({ QStringLiteral("INSERT INTO retention_policy(device_id, full_months, "
                               "masked_months, mask_digits) VALUES (?, ?, ?, ?)"),
                  { device, orNull(policy.fullMonths), orNull(policy.maskedMonths),
                      policy.maskDigits } },
            doing)
        || !logAccess(AccessEntry::Action::PolicyChanged, policyDetails(policy)))
        return rollback(), false;
    return commit();
}

bool RetentionStore::clearRetentionPolicy(const QString &device)
{
    error() = {};
    if (!m_c.isOpen() || !begin())
        return false;
    // The name is looked up inside the statement, so clearing does not add a device. For an
    // unknown name the subselect yields NULL, which equals no id, and no row is deleted.
    const SqlPart clear = device.isEmpty()
        ? SqlPart { QStringLiteral("DELETE FROM retention_policy WHERE device_id = 0"), {} }
        : SqlPart { QStringLiteral("DELETE FROM retention_policy WHERE device_id = (SELECT id "
                                   "FROM devices WHERE name = ?)"),
              { device } };
    if (!exec(clear, phrase(K::FaseScritturaPolitica))
        || !logAccess(AccessEntry::Action::PolicyChanged,
            device.isEmpty() ? AccessDetails(AccessDetails::Kind::PolicyCleared)
                             : AccessDetails(AccessDetails::Kind::PolicyCleared)
                                   .set(QLatin1String("device"), device)))
        return rollback(), false;
    return commit();
}

std::optional<RetentionOutcome> RetentionStore::previewRetention(
    const QList<RetentionPolicy> &policies)
{
    error() = {};
    QSqlError error;
    // The false makes this a dry run, and the policies passed in are counted by in place of the
    // stored ones.
    std::optional<RetentionOutcome> out
        = Retention::run(database(), m_c.dialect(), today(), false, &error, {}, policies);
    if (!out)
        fail(error, phrase(K::FaseAnteprimaConservazione));
    return out;
}

std::optional<RetentionOutcome> RetentionStore::applyRetention(
    bool apply, const RewriteSteps &steps, const QString &onlyDevice)
{
    error() = {};
    if (!m_c.isOpen()) {
        fail(ArchiveError::Kind::CannotOpen, phrase(K::MessArchNonAperto).arg(name()));
        return std::nullopt;
    }
    QSqlError error;
    // No transaction is opened here, since run makes each step a write of its own. On a read-only
    // archive the request to apply becomes a dry run, so the outcome then tells what would change.
    std::optional<RetentionOutcome> out = Retention::run(database(), m_c.dialect(), today(),
        apply && !m_c.isReadOnly(), &error, steps, std::nullopt, onlyDevice);
    if (!out) {
        // As every write says it: a full disk, a lock, a read-only file.
        fail(error, phrase(K::FaseConservazione));
        return std::nullopt;
    }
    // Each step wrote its own line in the log.
    return out;
}
