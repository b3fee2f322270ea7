#pragma once

#include "archive/archivedialect.h"
#include "archive/numbermask.h"
#include "lang/extratexts.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <optional>

// How long the archive keeps its calls whole: for fullMonths months from the
// call; then masked (the last maskDigits digits deleted from the stored number
// and from its raw record, for good; user, time and category kept); from
// maskedMonths months on only the counts per day (the calls themselves
// deleted). Both ages count from the day of the call; none means never.
struct RetentionPolicy {
    QString device; // "" for the whole archive; a device's own otherwise
    std::optional<int> fullMonths;
    std::optional<int> maskedMonths;
    int maskDigits = NumberMask::defaultDepth; // 3 or 4

    static constexpr int maxMonths = 1200;
    // Why the policy cannot be stored (months out of range, counts before
    // masking, a depth other than 3 or 4), in the language of the texts; none
    // when it can.
    std::optional<QString> problem(const ExtraTexts &texts = ExtraTexts()) const;
    bool operator==(const RetentionPolicy &o) const
    {
        return device == o.device && fullMonths == o.fullMonths && maskedMonths == o.maskedMonths
            && maskDigits == o.maskDigits;
    }
};

// What a retention run changes (or, run dry, would change) for one device.
struct RetentionChange {
    QString device;
    RetentionPolicy policy; // the one that applies to it
    qint64 masked = 0; // calls whose numbers lose digits
    qint64 reduced = 0; // calls deleted, kept only in the counts per day
};

struct RetentionOutcome {
    QList<RetentionChange> devices; // only those a policy applies to
    qint64 masked() const;
    qint64 reduced() const;
};

namespace Retention {

// Whether the archive is of a version that keeps retention (its policy
// table, records.hidden): an older one read as it is has none.
bool kept(QSqlDatabase db);

// The masking depth the view, the CSV and the reports use: the deepest of
// the archive's policies, 3 where there is none (or no policy table: an older
// archive read as it is).
int viewMaskDigits(QSqlDatabase db);

// Every policy stored, the whole archive's first; none (and *error) on a
// database error.
std::optional<QList<RetentionPolicy>> policies(QSqlDatabase db, QSqlError *error = nullptr);
// The policy that applies to a device: its own, else the whole archive's.
std::optional<RetentionPolicy> policyFor(const QList<RetentionPolicy> &all, const QString &device);

// The raw record with its last `removed` digits deleted: the count byte
// lowered and their nibbles cleared, so the record decodes to the masked number.
QByteArray maskRecord(const QByteArray &raw, int removed);
// Whether a stored record is this record, or this record masked (a stored
// series keeps its first record as retention left it).
bool sameRecord(const QByteArray &stored, const QByteArray &record);

// Applies the policies as of today (apply false: only counts what would
// change), a step of ids at a time, each step a write of its own holding every
// device for a moment, so an import waits for one step at most. None (and
// *error) on a database error; steps already done stay done.
// assumed: policies to count by in place of those stored (a dry run only),
// for a policy the operator is about to set. onlyDevice: that device's calls
// alone (an import's), holding no other device.
std::optional<RetentionOutcome> run(QSqlDatabase db, const ArchiveDialect &dialect,
    const QDate &today, bool apply, QSqlError *error = nullptr, const RewriteSteps &steps = {},
    const std::optional<QList<RetentionPolicy>> &assumed = std::nullopt,
    const QString &onlyDevice = QString());

// The counts of calls retention deleted, added to a device's counts per day
// after they are counted again from its calls (see CallSummary::keepBy): each
// under the longest of the current prefixes its old prefix starts with.
QString keptCountsStatement();

} // namespace Retention
