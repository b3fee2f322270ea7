#include "archive/retention.h"

#include "archive/accesslog.h"
#include "archive/alertkey.h"
#include "archive/archivekeys.h"
#include "archive/archivetransaction.h"
#include "archive/callsummary.h"
#include "archive/numbermask.h"
#include "archive/packedcalltime.h"
#include "archive/sqlpart.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <vector>

namespace {

// The first digit of a record is in the high nibble of byte 6; the device
// wraps round to byte 0 after the 20th digit, where the "digits" are the
// record's own header bytes and are left as they are.
constexpr int kCountByte = 1;
constexpr int kFirstDigitByte = 6;
constexpr int kDigitsInPlace = 20;

// How far a device's calls have gone: those older than each cut (none: never).
struct Cuts {
    qint64 device = 0;
    QString name;
    RetentionPolicy policy;
    std::optional<QDate> mask;
    std::optional<QDate> reduce;
};

qint64 packedDay(const QDate &d)
{
    return PackedCallTime(d, 0, 0).value();
}

// Whether the call r is older than the cut: by its time, or (a call without
// a real date) by when it was archived. Never NULL, so it can be negated.
SqlPart olderThan(const QDate &cut)
{
    return { QStringLiteral("COALESCE(r.called_at < ?, r.download_id IN (SELECT id FROM downloads "
                            "WHERE archived_at < ?))"),
        { packedDay(cut), QDateTime(cut, QTime(0, 0), Qt::UTC).toString(Qt::ISODate) } };
}

// Digits a masking still has to delete from a number: up to the depth, as
// many as it has left.
SqlPart stillToMask(int depth)
{
    return { QStringLiteral("(r.hidden IS NULL OR (r.hidden < ? AND length(r.digits) > 0))"),
        { depth } };
}

int toRemove(int length, int hidden, int depth)
{
    return std::max(0, std::min(depth - hidden, length));
}

SqlPart deviceCalls(qint64 device)
{
    return { QStringLiteral(" WHERE r.device_id = ? AND r.user_no IS NOT NULL"), { device } };
}

// The calls of a step: read by their ids, never by the device's index of
// calls (a step would read all the device's calls again).
SqlPart stepCalls(qint64 device, qint64 from, qint64 to)
{
    return { QStringLiteral(
                 " WHERE r.id >= ? AND r.id < ? AND +r.device_id = ? AND r.user_no IS NOT NULL"),
        { from, to, device } };
}

struct MaskedRow {
    qint64 id;
    QString digits;
    QByteArray raw;
    int hidden;
};

// Writes masked numbers back: on SQLite one prepared statement run for
// each (no round trips to save), elsewhere many rows a statement.
bool writeMasked(QSqlDatabase db, ArchiveTransaction &t, const ArchiveDialect &dialect,
    const QList<MaskedRow> &rows, QSqlError *why)
{
    if (rows.isEmpty())
        return true;
    if (dialect.engine == ArchiveDialect::Engine::Sqlite) {
        QSqlQuery q(db);
        if (!q.prepare(
                QStringLiteral("UPDATE records SET digits = ?, raw = ?, hidden = ? WHERE id = ?")))
            return *why = q.lastError(), false;
        for (const MaskedRow &r : rows) {
            q.bindValue(0, r.digits);
            q.bindValue(1, r.raw);
            q.bindValue(2, r.hidden);
            q.bindValue(3, r.id);
            if (!q.exec())
                return *why = q.lastError(), false;
        }
        return true;
    }
    const QString one = QStringLiteral("(CAST(? AS BIGINT), CAST(? AS VARCHAR(255)), CAST(? AS "
                                       "BYTEA), CAST(? AS SMALLINT))");
    const int perStatement = std::max(1, dialect.rowsPerInsert);
    for (qsizetype start = 0; start < rows.size(); start += perStatement) {
        const qsizetype n = std::min<qsizetype>(perStatement, rows.size() - start);
        QString sql = QStringLiteral("WITH v(id, digits, raw, hidden) AS (VALUES ");
        QVariantList binds;
        for (qsizetype i = 0; i < n; ++i) {
            const MaskedRow &r = rows.at(start + i);
            sql += i ? QStringLiteral(", ") + one : one;
            binds << r.id << r.digits << r.raw << r.hidden;
        }
        sql += QStringLiteral(") UPDATE records SET digits = v.digits, raw = v.raw, hidden = "
                              "v.hidden FROM v WHERE records.id = v.id");
        if (!t.exec(sql, binds))
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> RetentionPolicy::problem(const ExtraTexts &texts) const
{
    const auto outOfRange
        = [](const std::optional<int> &m) { return m && (*m < 0 || *m > maxMonths); };
    if (outOfRange(fullMonths) || outOfRange(maskedMonths))
        return texts.text(ArchiveKey::MessPolMesi).arg(maxMonths);
    if (maskDigits != 3 && maskDigits != 4)
        return texts.text(ArchiveKey::MessPolCifre);
    if (fullMonths && maskedMonths && *maskedMonths < *fullMonths)
        return texts.text(ArchiveKey::MessPolOrdine);
    return std::nullopt;
}

qint64 RetentionOutcome::masked() const
{
    qint64 n = 0;
    for (const RetentionChange &c : devices)
        n += c.masked;
    return n;
}

qint64 RetentionOutcome::reduced() const
{
    qint64 n = 0;
    for (const RetentionChange &c : devices)
        n += c.reduced;
    return n;
}

bool Retention::kept(QSqlDatabase db)
{
    // Version 8 brought it (see ArchiveSchema).
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) && q.next()
        && q.value(0).toInt() >= 8;
}

int Retention::viewMaskDigits(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT MAX(mask_digits) FROM retention_policy")) && q.next()
        && !q.value(0).isNull())
        return q.value(0).toInt() >= 4 ? 4 : NumberMask::defaultDepth;
    return NumberMask::defaultDepth;
}

std::optional<QList<RetentionPolicy>> Retention::policies(QSqlDatabase db, QSqlError *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT p.device_id, d.name, p.full_months, p.masked_months, p.mask_digits FROM "
            "retention_policy p LEFT JOIN devices d ON d.id = p.device_id ORDER BY p.device_id"))) {
        if (error)
            *error = q.lastError();
        return std::nullopt;
    }
    QList<RetentionPolicy> out;
    while (q.next()) {
        RetentionPolicy p;
        p.device = q.value(0).toLongLong() == 0 ? QString() : q.value(1).toString();
        if (!q.value(2).isNull())
            p.fullMonths = q.value(2).toInt();
        if (!q.value(3).isNull())
            p.maskedMonths = q.value(3).toInt();
        p.maskDigits = q.value(4).toInt();
        out << p;
    }
    return out;
}

std::optional<RetentionPolicy> Retention::policyFor(
    const QList<RetentionPolicy> &all, const QString &device)
{
    std::optional<RetentionPolicy> archiveWide;
    for (const RetentionPolicy &p : all) {
        if (!p.device.isEmpty() && p.device == device)
            return p;
        if (p.device.isEmpty())
            archiveWide = p;
    }
    return archiveWide;
}

QByteArray Retention::maskRecord(const QByteArray &raw, int removed)
{
    if (raw.size() <= kCountByte || removed <= 0)
        return raw;
    QByteArray out = raw;
    const int count = quint8(raw.at(kCountByte));
    removed = std::min(removed, count);
    for (int k = count - removed; k < count; ++k) {
        if (k >= kDigitsInPlace)
            continue;
        const int at = kFirstDigitByte + k / 2;
        if (at >= out.size())
            continue;
        out[at] = char(k % 2 == 0 ? quint8(out.at(at)) & 0x0F : quint8(out.at(at)) & 0xF0);
    }
    out[kCountByte] = char(count - removed);
    return out;
}

bool Retention::sameRecord(const QByteArray &stored, const QByteArray &record)
{
    if (stored == record)
        return true;
    if (stored.size() != record.size() || stored.size() <= kCountByte)
        return false;
    const int removed = quint8(record.at(kCountByte)) - quint8(stored.at(kCountByte));
    return removed > 0 && maskRecord(record, removed) == stored;
}

QString Retention::keptCountsStatement()
{
    return QStringLiteral("INSERT INTO call_days(day, device_id, user_no, lead, calls)"
                          " SELECT s.day, s.device_id, s.user_no, s.lead, SUM(s.calls) FROM ("
                          "SELECT k.day, k.device_id, k.user_no,"
                          " COALESCE((SELECT p.prefix FROM call_prefixes p"
                          " WHERE substr(k.lead, 1, length(p.prefix)) = p.prefix"
                          " ORDER BY length(p.prefix) DESC LIMIT 1), '') AS lead, k.calls"
                          " FROM reduced_days k WHERE k.device_id = ?) s"
                          " GROUP BY s.day, s.device_id, s.user_no, s.lead"
                          " ON CONFLICT (day, device_id, user_no, lead)"
                          " DO UPDATE SET calls = call_days.calls + excluded.calls");
}

namespace {

// The alerts of the calls a step deletes go with them: each names a user and
// a time. The alerts of a range of calls are a range of alert numbers
// (AlertKey), read as such rather than the calls read a second time.
bool dropAlertsOf(QSqlDatabase db, ArchiveTransaction &t, const ArchiveDialect &dialect,
    std::vector<qint64> &goneIds, QSqlError *why)
{
    std::sort(goneIds.begin(), goneIds.end());
    QVariantList doomed;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!SqlPart { QStringLiteral("SELECT id, record_id FROM alerts WHERE id BETWEEN ? AND ?"),
                { AlertKey::firstOf(goneIds.front()), AlertKey::lastOf(goneIds.back()) } }
                 .run(q))
            return *why = q.lastError(), false;
        while (q.next())
            if (std::binary_search(goneIds.begin(), goneIds.end(), q.value(1).toLongLong()))
                doomed << q.value(0);
        if (q.lastError().isValid())
            return *why = q.lastError(), false;
    }
    const int perStatement = std::max(1, dialect.rowsPerInsert);
    for (qsizetype start = 0; start < doomed.size(); start += perStatement) {
        const QVariantList part = doomed.mid(start, perStatement);
        if (!t.exec(QStringLiteral("DELETE FROM alerts WHERE id IN (%1)")
                        .arg(placeholders(int(part.size()))),
                part))
            return false;
    }
    return true;
}

// One step of ids [from, to) of one device, inside t on db, in one read of
// its old calls: those past the counts cut deleted with their counts kept,
// then those past the masking cut masked.
bool applyStep(QSqlDatabase db, ArchiveTransaction &t, const ArchiveDialect &dialect, const Cuts &c,
    qint64 from, qint64 to, RetentionChange &change, QSqlError *why)
{
    const auto failed = [why](const QSqlQuery &q) {
        *why = q.lastError();
        return false;
    };
    const SqlPart never { QStringLiteral("0 = 1"), {} };
    const SqlPart gone = c.reduce ? olderThan(*c.reduce) : never;
    SqlPart masked = never;
    if (c.mask) {
        masked = olderThan(*c.mask);
        masked += QStringLiteral(" AND ");
        masked += stillToMask(c.policy.maskDigits);
    }
    SqlPart pick { QStringLiteral("SELECT r.id, r.called_at, r.user_no, r.digits, r.raw, "
                                  "COALESCE(r.hidden, 0), CASE WHEN "),
        {} };
    pick += gone;
    pick += QStringLiteral(" THEN 1 ELSE 0 END FROM records r");
    const SqlPart where = stepCalls(c.device, from, to);
    pick += where;
    pick += QStringLiteral(" AND (");
    pick += gone;
    pick += QStringLiteral(" OR (");
    pick += masked;
    pick += QStringLiteral("))");

    // Counted as CallSummary counts a call: its day and the longest prefix
    // its number starts with, by the prefixes as they stand.
    QSqlError prefixesError;
    const std::optional<QStringList> prefixes = CallSummary::prefixes(db, &prefixesError);
    if (!prefixes)
        return *why = prefixesError, false;
    CallSummary::DayCounts counts(*prefixes);
    std::vector<qint64> goneIds;
    QList<MaskedRow> rows;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!pick.prepare(q) || !q.exec())
            return failed(q);
        while (q.next()) {
            if (q.value(6).toInt() == 1) {
                counts.add(q.value(1), q.value(2).toInt(), q.value(3).toString());
                goneIds.push_back(q.value(0).toLongLong());
                continue;
            }
            MaskedRow r { q.value(0).toLongLong(), q.value(3).toString(), q.value(4).toByteArray(),
                q.value(5).toInt() };
            const int removed = toRemove(int(r.digits.size()), r.hidden, c.policy.maskDigits);
            r.digits.chop(removed);
            r.raw = Retention::maskRecord(r.raw, removed);
            r.hidden += removed;
            rows << r;
        }
        if (q.lastError().isValid())
            return failed(q);
    }
    if (!goneIds.empty()) {
        if (QSqlError e;
            !counts.write(db, c.device, dialect.rowsPerInsert, &e, QStringLiteral("reduced_days")))
            return *why = e, false;
        if (!dropAlertsOf(db, t, dialect, goneIds, why))
            return false;
        SqlPart drop { QStringLiteral("DELETE FROM records AS r"), {} };
        drop += where;
        drop += QStringLiteral(" AND ");
        drop += gone;
        QSqlQuery q(db);
        if (!drop.prepare(q) || !q.exec())
            return failed(q);
        change.reduced += q.numRowsAffected();
    }
    if (!writeMasked(db, t, dialect, rows, why))
        return false;
    change.masked += rows.size();
    return true;
}

// A series keeps its first record beside its calls, to know the device's
// register again at the next download: it is masked with that call, before
// it (a call deleted later has left its series' record masked).
bool maskSeriesFirsts(QSqlDatabase db, ArchiveTransaction &t, const Cuts &c, QSqlError *why)
{
    if (!c.mask && !c.reduce)
        return true;
    // The first record of each series is the first of its first download
    // that added any (records are not indexed by series).
    SqlPart firsts { QStringLiteral(
                         "SELECT s.id, s.first_record, r.raw, r.digits, COALESCE(r.hidden, 0) "
                         "FROM series s JOIN records r ON r.id = (SELECT MIN(b.first_record_id) "
                         "FROM downloads b WHERE b.series_id = s.id) WHERE s.device_id = ? "
                         "AND r.user_no IS NOT NULL AND "),
        { c.device } };
    // Masked when its call is, at the latest when it goes.
    firsts += olderThan(c.mask ? *c.mask : *c.reduce);
    const int depth = c.policy.maskDigits;
    QList<QPair<qint64, QByteArray>> updates;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!firsts.prepare(q) || !q.exec())
            return *why = q.lastError(), false;
        while (q.next()) {
            const QByteArray stored = q.value(1).toByteArray();
            const QByteArray raw = q.value(2).toByteArray();
            const int removed
                = toRemove(int(q.value(3).toString().size()), q.value(4).toInt(), depth);
            const QByteArray masked = Retention::maskRecord(raw, removed);
            if (stored != masked && Retention::sameRecord(stored, raw))
                updates.append({ q.value(0).toLongLong(), masked });
        }
    }
    for (const auto &[id, masked] : updates)
        if (!t.exec(
                QStringLiteral("UPDATE series SET first_record = ? WHERE id = ?"), { masked, id }))
            return false;
    return true;
}

// The devices, then the keys shared, in the order an import takes them (so
// neither waits for the other in a circle), and held to the step's end.
bool lockDevices(ArchiveTransaction &t, const ArchiveDialect &dialect, const QList<Cuts> &cuts)
{
    if (!dialect.lockDevice.isEmpty())
        for (const Cuts &c : cuts)
            if (!t.exec(dialect.lockDevice, { c.device }))
                return false;
    return dialect.lockKeysShared.isEmpty() || t.exec(dialect.lockKeysShared);
}

} // namespace

std::optional<RetentionOutcome> Retention::run(QSqlDatabase db, const ArchiveDialect &dialect,
    const QDate &today, bool apply, QSqlError *error, const RewriteSteps &steps,
    const std::optional<QList<RetentionPolicy>> &assumed, const QString &onlyDevice)
{
    apply = apply && !assumed;
    const auto failed = [error](const QSqlError &why) -> std::optional<RetentionOutcome> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QSqlError policiesError;
    const std::optional<QList<RetentionPolicy>> all
        = assumed ? assumed : policies(db, &policiesError);
    if (!all)
        return failed(policiesError);
    RetentionOutcome outcome;
    if (all->isEmpty())
        return outcome;

    // The devices a policy applies to, in the order of their ids (the order
    // every program locks them in).
    QList<Cuts> cuts;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT id, name FROM devices ORDER BY id")))
            return failed(q.lastError());
        while (q.next()) {
            if (!onlyDevice.isNull() && q.value(1).toString() != onlyDevice)
                continue;
            const std::optional<RetentionPolicy> p = policyFor(*all, q.value(1).toString());
            if (!p || (!p->fullMonths && !p->maskedMonths))
                continue;
            Cuts c;
            c.device = q.value(0).toLongLong();
            c.name = q.value(1).toString();
            c.policy = *p;
            if (p->fullMonths)
                c.mask = today.addMonths(-*p->fullMonths);
            if (p->maskedMonths)
                c.reduce = today.addMonths(-*p->maskedMonths);
            // Calls that go anyway need no masking first.
            if (c.mask && c.reduce && *c.reduce >= *c.mask)
                c.mask.reset();
            cuts << c;
        }
    }
    for (const Cuts &c : cuts) {
        RetentionChange change;
        change.device = c.name;
        change.policy = c.policy;
        outcome.devices << change;
    }

    // What each device has to change, and the ids it lies between: a run
    // that finds nothing to do reads only the old calls' part of the index.
    qint64 first = -1, last = -1;
    for (qsizetype i = 0; i < cuts.size(); ++i) {
        const Cuts &c = cuts.at(i);
        RetentionChange &change = outcome.devices[i];
        const auto candidates = [&](const QDate &cut, bool mask) -> bool {
            SqlPart n { QStringLiteral("SELECT COUNT(*), MIN(r.id), MAX(r.id) FROM records r"),
                {} };
            n += deviceCalls(c.device);
            n += QStringLiteral(" AND ");
            n += olderThan(cut);
            if (mask) {
                n += QStringLiteral(" AND ");
                n += stillToMask(c.policy.maskDigits);
                if (c.reduce) {
                    n += QStringLiteral(" AND NOT ");
                    n += olderThan(*c.reduce);
                }
            }
            QSqlQuery q(db);
            if (!n.prepare(q) || !q.exec() || !q.next()) {
                if (error)
                    *error = q.lastError().text();
                return false;
            }
            const qint64 found = q.value(0).toLongLong();
            (mask ? change.masked : change.reduced) = found;
            if (found > 0) {
                const qint64 lo = q.value(1).toLongLong(), hi = q.value(2).toLongLong();
                first = first < 0 ? lo : std::min(first, lo);
                last = std::max(last, hi);
            }
            return true;
        };
        if ((c.reduce && !candidates(*c.reduce, false)) || (c.mask && !candidates(*c.mask, true)))
            return std::nullopt;
    }
    if (!apply || first < 0)
        return outcome;
    for (RetentionChange &change : outcome.devices)
        change.masked = change.reduced = 0; // counted again as they are done

    // The series first, then the calls a step of ids at a time.
    {
        ArchiveTransaction t(db);
        if (!lockDevices(t, dialect, cuts))
            return failed(t.sqlError());
        for (const Cuts &c : cuts)
            if (QSqlError why; !maskSeriesFirsts(db, t, c, &why))
                return failed(why.isValid() ? why : t.sqlError());
        if (!t.commit())
            return failed(t.sqlError());
    }
    const qint64 size = std::max<qint64>(1, steps.size);
    for (qint64 from = first; from <= last; from += size) {
        ArchiveTransaction t(db);
        if (!lockDevices(t, dialect, cuts))
            return failed(t.sqlError());
        const RetentionOutcome before = outcome;
        for (qsizetype i = 0; i < cuts.size(); ++i)
            if (QSqlError why;
                !applyStep(db, t, dialect, cuts.at(i), from, from + size, outcome.devices[i], &why))
                return failed(why.isValid() ? why : t.sqlError());
        // The step's line goes in with the step: a run cut short leaves the
        // lines of every step it did.
        QJsonArray parts;
        for (qsizetype i = 0; i < outcome.devices.size(); ++i) {
            const RetentionChange &c = outcome.devices.at(i);
            const qint64 masked = c.masked - before.devices.at(i).masked;
            const qint64 reduced = c.reduced - before.devices.at(i).reduced;
            if (masked > 0 || reduced > 0)
                parts << QJsonObject { { QLatin1String("device"), c.device },
                    { QLatin1String("masked"), masked },
                    { QLatin1String("digits"), c.policy.maskDigits },
                    { QLatin1String("reduced"), reduced } };
        }
        if (!parts.isEmpty()) {
            AccessEntry line;
            const AccessLog::Origin origin = AccessLog::origin();
            line.user = origin.user;
            line.host = origin.host;
            line.program = origin.program;
            line.action = AccessEntry::Action::RetentionRun;
            line.details = AccessDetails(AccessDetails::Kind::RetentionStep)
                               .set(QLatin1String("devices"), parts)
                               .stored();
            if (QSqlError e; !AccessLog::insert(db, dialect, line, &e))
                return failed(e);
        }
        if (!t.commit())
            return failed(t.sqlError());
        if (steps.after)
            steps.after();
    }
    return outcome;
}
