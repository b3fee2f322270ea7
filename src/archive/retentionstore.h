#pragma once

#include "archive/archivestore.h"
#include "archive/retention.h"

#include <QDate>
#include <QList>
#include <optional>

// The retention policies and their runs.
class RetentionStore : public ArchiveStore {
public:
    RetentionStore(ArchiveConnection &connection, const ExtraTexts &texts, const QDate &today)
        : ArchiveStore(connection, texts)
        , m_today(today)
    {
    }

    // The policies stored, the whole archive's first; none on a database error.
    std::optional<QList<RetentionPolicy>> retentionPolicies();
    // Stores a policy (for a device: its own, the device taken in if new);
    // refused (Kind::Refused) when RetentionPolicy::problem() has one.
    bool setRetentionPolicy(const RetentionPolicy &policy);
    // Takes a device's own policy away ("" : the whole archive's).
    bool clearRetentionPolicy(const QString &device);
    // Applies the policies as of today (apply false: only says what would
    // change), in steps (see Retention::run). None on a database error.
    // onlyDevice: that device's calls alone (an import's), else every device's.
    std::optional<RetentionOutcome> applyRetention(
        bool apply, const RewriteSteps &steps = {}, const QString &onlyDevice = {});
    // What these policies, were they stored in place of the archive's, would
    // change now; nothing is changed.
    std::optional<RetentionOutcome> previewRetention(const QList<RetentionPolicy> &policies);

private:
    QDate today() const { return m_today; }

    QDate m_today;
};
