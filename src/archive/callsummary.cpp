#include "archive/callsummary.h"

#include "archive/archivedialect.h"
#include "archive/archivetransaction.h"
#include "archive/packedcalltime.h"
#include "archive/retention.h"
#include "archive/rowinserter.h"
#include "archive/sqlpart.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {

// The counts of the calls a condition on records r takes.
QString countsOf(const QString &condition)
{
    return QStringLiteral("INSERT INTO call_days(day, device_id, user_no, lead, calls)"
                          " SELECT s.day, s.device_id, s.user_no, s.lead, COUNT(*) FROM ("
                          "SELECT COALESCE(%1, 0) AS day, r.device_id, r.user_no,"
                          " COALESCE((SELECT p.prefix FROM call_prefixes p"
                          " WHERE substr(r.digits, 1, length(p.prefix)) = p.prefix"
                          " ORDER BY length(p.prefix) DESC LIMIT 1), '') AS lead"
                          " FROM records r WHERE r.user_no IS NOT NULL%2) s"
                          " WHERE s.day >= 0 GROUP BY s.day, s.device_id, s.user_no, s.lead")
        .arg(PackedCallTime::dayKeySql(QStringLiteral("r.called_at")), condition);
}

QSet<QString> asSet(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}

qint64 packKey(int day, int user, int lead)
{
    // A user is one byte of the record (0 to 254); far fewer prefixes than 2^24.
    return (qint64(day) << 32) | (qint64(user & 0xFF) << 24) | qint64((lead + 1) & 0xFFFFFF);
}

} // namespace

CallSummary::DayCounts::DayCounts(QStringList prefixes)
    : m_longestFirst(std::move(prefixes))
{
    std::stable_sort(m_longestFirst.begin(), m_longestFirst.end(),
        [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

void CallSummary::DayCounts::add(const QVariant &calledAt, int user, const QString &digits)
{
    ++m_counts[keyOf(calledAt, user, digits)];
}

void CallSummary::DayCounts::remove(const QVariant &calledAt, int user, const QString &digits)
{
    --m_counts[keyOf(calledAt, user, digits)];
}

qint64 CallSummary::DayCounts::keyOf(
    const QVariant &calledAt, int user, const QString &digits) const
{
    // As the recount in SQL has it: the day of the packed time (0 without
    // one), and the longest prefix the number starts with ("" for none).
    const int day = calledAt.isNull() ? 0 : int(PackedCallTime(calledAt.toLongLong()).dayKey());
    int lead = -1;
    for (int i = 0; i < m_longestFirst.size(); ++i)
        if (digits.startsWith(m_longestFirst.at(i))) {
            lead = i;
            break;
        }
    return packKey(day, user, lead);
}

bool CallSummary::DayCounts::write(QSqlDatabase db, qint64 device, int rowsPerStatement,
    QSqlError *error, const QString &table) const
{
    Q_UNUSED(rowsPerStatement); // the dialect's, as every insert of many rows
    // table is one of ours, never outside input.
    RowInserter rows(db, ArchiveDialect::of(db), table,
        { { QStringLiteral("day"), QStringLiteral("integer") },
            { QStringLiteral("device_id"), QStringLiteral("integer") },
            { QStringLiteral("user_no"), QStringLiteral("smallint") },
            { QStringLiteral("lead"), QStringLiteral("text") },
            { QStringLiteral("calls"), QStringLiteral("bigint") } },
        QStringLiteral(" ON CONFLICT (day, device_id, user_no, lead)"
                       " DO UPDATE SET calls = %1.calls + excluded.calls")
            .arg(table));
    for (auto it = m_counts.constBegin(); it != m_counts.constEnd(); ++it) {
        const qint64 key = it.key();
        const int lead = int(key & 0xFFFFFF) - 1;
        if (!rows.add({ int(key >> 32), device, int((key >> 24) & 0xFF),
                lead < 0 ? QStringLiteral("") : m_longestFirst.at(lead), // '', not NULL
                it.value() })) {
            if (error)
                *error = rows.error();
            return false;
        }
    }
    if (!rows.finish()) {
        if (error)
            *error = rows.error();
        return false;
    }
    return true;
}

std::optional<QStringList> CallSummary::prefixes(QSqlDatabase db, QSqlError *error)
{
    QStringList out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT prefix FROM call_prefixes ORDER BY prefix"))) {
        if (error)
            *error = q.lastError();
        return std::nullopt;
    }
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool CallSummary::keptBy(QSqlDatabase db, const QStringList &wanted)
{
    const std::optional<QStringList> kept = prefixes(db);
    return kept && asSet(*kept) == asSet(wanted);
}

bool CallSummary::keepBy(QSqlDatabase db, const ArchiveDialect &dialect, const QStringList &wanted,
    QString *error, const RewriteSteps &steps)
{
    if (keptBy(db, wanted))
        return true;
    // While the counts are made again the prefixes carry a mark no number
    // starts with: the viewer reads its totals from the calls meanwhile, and
    // an import counts its calls by the new prefixes.
    const QStringList marked = QStringList(wanted) << RewriteSteps::mark();
    const auto stillOurs = [&] { return keptBy(db, marked); };
    const auto devices = [](ArchiveTransaction &t) {
        return t.column(QStringLiteral("SELECT id FROM devices ORDER BY id"));
    };
    // An import holds its device while it adds calls and their counts; these
    // hold every device, briefly.
    const auto lockAll = [&](ArchiveTransaction &t) -> std::optional<QVariantList> {
        std::optional<QVariantList> ids = devices(t);
        if (ids && !dialect.lockDevice.isEmpty())
            for (const QVariant &id : *ids)
                if (!t.exec(dialect.lockDevice, { id }))
                    return std::nullopt;
        return ids;
    };
    // One device's counts made again, under its lock.
    const auto recount = [&](ArchiveTransaction &t, const QVariant &device) {
        // The calls retention deleted are counted only in reduced_days.
        return t.exec(QStringLiteral("DELETE FROM call_days WHERE device_id = ?"), { device })
            && t.exec(countsOf(QStringLiteral(" AND r.device_id = ?")), { device })
            && t.exec(Retention::keptCountsStatement(), { device });
    };
    const auto overtaken = [error] {
        if (error)
            *error = RewriteSteps::overtaken();
        return false;
    };

    QSet<qint64> counted;
    {
        ArchiveTransaction t(db);
        if (!lockAll(t))
            return t.failed(error);
        // Another viewer may have done it while this one waited.
        if (keptBy(db, wanted))
            return t.commit() || t.failed(error);
        t.exec(QStringLiteral("DELETE FROM call_prefixes"));
        for (const QString &prefix : asSet(marked))
            t.exec(QStringLiteral("INSERT INTO call_prefixes(prefix) VALUES (?)"), { prefix });
        if (!t.commit())
            return t.failed(error);
    }
    // A device at a time: an import waits for its own device's counts at most.
    std::optional<QVariantList> ids;
    {
        ArchiveTransaction t(db);
        ids = devices(t);
        if (!ids || !t.commit())
            return t.failed(error);
    }
    for (const QVariant &id : *ids) {
        if (steps.after)
            steps.after();
        ArchiveTransaction t(db);
        if (!t.ok() || (!dialect.lockDevice.isEmpty() && !t.exec(dialect.lockDevice, { id })))
            return t.failed(error);
        if (!stillOurs())
            return overtaken();
        if (!recount(t, id) || !t.commit())
            return t.failed(error);
        counted.insert(id.toLongLong());
    }
    if (steps.after)
        steps.after();
    ArchiveTransaction t(db);
    const std::optional<QVariantList> now = lockAll(t);
    if (!now)
        return t.failed(error);
    if (!stillOurs())
        return overtaken();
    // A device that came with an import meanwhile may have counted its calls
    // by the old prefixes.
    for (const QVariant &id : *now)
        if (!counted.contains(id.toLongLong()) && !recount(t, id))
            return t.failed(error);
    if (!t.exec(
            QStringLiteral("DELETE FROM call_prefixes WHERE prefix = ?"), { RewriteSteps::mark() })
        || !t.commit())
        return t.failed(error);
    return true;
}
