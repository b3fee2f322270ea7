/*
 * Lists the downloads and imports of the archive and takes one out again. A removal reads the
 * batch for the access log, opens a transaction, and has removeBatchLocked() lock the device,
 * check that no later batch builds on this one, lower the call counts, delete alerts and records,
 * and work the series out anew from what is left. The log line joins the same transaction, so a
 * failure in either undoes both.
 */
#include "archive/batchstore.h"
#include "archive/archivekeys.h"

#include "archive/alertkey.h"
#include "archive/callsummary.h"
#include "record/devicedate.h"

#include <QCryptographicHash>
#include <QSqlError>

using K = ArchiveKey;

namespace {

// batchOf() reads these columns by position, so the two must change together. The last one is a
// sum: 3 skipped and 2 refused frames are shown as 5.
const QString kBatchColumns = QStringLiteral(
    "SELECT b.id, d.name, b.kind, b.source, b.archived_at, b.records_received, b.records_added, "
    "b.calls_added, b.frames_skipped + b.frames_refused FROM downloads b JOIN devices d ON d.id "
    "= b.device_id");

ArchiveBatch batchOf(const QSqlQuery &q)
{
    ArchiveBatch b;
    b.id = q.value(0).toLongLong();
    b.device = q.value(1).toString();
    b.import = q.value(2).toString() == QLatin1String("import");
    b.source = q.value(3).toString();
    b.archivedAt = QDateTime::fromString(q.value(4).toString(), Qt::ISODate);
    b.recordsReceived = q.value(5).toLongLong();
    b.recordsAdded = q.value(6).toLongLong();
    b.callsAdded = q.value(7).toLongLong();
    b.framesSkipped = q.value(8).toLongLong();
    return b;
}

} // namespace

std::optional<QList<ArchiveBatch>> BatchStore::batches()
{
    std::optional<QSqlQuery> q = query(
        { kBatchColumns + QStringLiteral(" ORDER BY b.id"), {} }, phrase(K::FaseElencoGruppi));
    if (!q)
        return std::nullopt;
    QList<ArchiveBatch> out;
    while (q->next())
        out << batchOf(*q);
    return out;
}

// Empty both for an unknown id and for a database error; only lastError() tells them apart.
std::optional<ArchiveBatch> BatchStore::batch(qint64 id)
{
    std::optional<QSqlQuery> q
        = query({ kBatchColumns + QStringLiteral(" WHERE b.id = ?"), { id } },
            phrase(K::FaseLetturaGruppo));
    if (!q || !q->next())
        return std::nullopt;
    return batchOf(*q);
}

bool BatchStore::removeBatch(qint64 id)
{
    // Cleared because the test after batch() reads lastError(): an error from an earlier call
    // would stop this removal before it began. An unknown id passes that test and is refused
    // inside removeBatchLocked().
    error() = {};
    if (!m_c.isOpen())
        return false;
    // Said in the access log in the same write: the batch goes with its line.
    const std::optional<ArchiveBatch> gone = batch(id);
    if (lastError().isError() || !begin())
        return false;
    AccessDetails details(AccessDetails::Kind::BatchRemoved);
    details.set(QLatin1String("batch"), id);
    if (gone)
        details.set(QLatin1String("import"), gone->import)
            .set(QLatin1String("device"), gone->device)
            .set(QLatin1String("calls"), gone->callsAdded);
    // removeBatchLocked() leaves the transaction open when it fails; its early returns rely on
    // this rollback.
    if (!removeBatchLocked(id) || !logAccess(AccessEntry::Action::BatchRemoved, details))
        return rollback(), false;
    return commit();
}

bool BatchStore::removeBatchLocked(qint64 id)
{
    const QString doing = phrase(K::FaseRimozioneGruppo).arg(id);
    qint64 device = 0, series = 0, added = 0;
    QVariant first, last;
    {
        std::optional<QSqlQuery> q
            = query({ QStringLiteral("SELECT device_id, series_id, records_added, "
                                     "first_record_id, last_record_id FROM downloads WHERE id = ?"),
                        { id } },
                doing);
        if (!q)
            return false;
        if (!q->next())
            return fail(
                ArchiveError::Kind::Refused, phrase(K::MessArchNessunGruppo).arg(name()).arg(id));
        device = q->value(0).toLongLong();
        series = q->value(1).toLongLong();
        added = q->value(2).toLongLong();
        first = q->value(3);
        last = q->value(4);
    }
    // Taken before the check for later batches, so that another writer taking the same lock cannot
    // add one between the check and the deletes.
    if (!lockDevice(device, m_c.waitMs()))
        return false;
    if (!m_c.dialect().lockKeysShared.isEmpty() && !run(m_c.dialect().lockKeysShared, doing))
        return false;
    {
        // Records are matched against their series in order: only its last
        // batch can leave it whole.
        std::optional<QSqlQuery> q
            = query({ QStringLiteral("SELECT MIN(id) FROM downloads WHERE series_id = ? AND id > ? "
                                     "AND records_added > 0"),
                        { series, id } },
                doing);
        if (!q || !q->next())
            return false;
        // MIN gives NULL when nothing later added records. With batches 4, 7 and 9 in a series,
        // where 7 added none, removing 4 is refused with 9 named as the one in the way, while 9
        // itself can go.
        if (!q->value(0).isNull())
            return fail(ArchiveError::Kind::Refused,
                phrase(K::MessArchGruppoSeguito).arg(id).arg(q->value(0).toLongLong()));
    }

    if (added > 0 && !first.isNull()) {
        QSqlError prefixesError;
        const std::optional<QStringList> prefixes
            = CallSummary::prefixes(database(), &prefixesError);
        if (!prefixes)
            return fail(prefixesError, doing);
        CallSummary::DayCounts counts(*prefixes);
        // Shared by the count, the alerts and the deletion, so all three take the same records.
        // The bounds narrow the search; download_id keeps out a record of another batch whose id
        // falls between them.
        const SqlPart range { QStringLiteral(
                                  " FROM records WHERE id BETWEEN ? AND ? AND download_id = ?"),
            { first, last, id } };
        SqlPart calls { QStringLiteral("SELECT called_at, user_no, digits"), {} };
        calls += range;
        calls += QStringLiteral(" AND user_no IS NOT NULL");
        std::optional<QSqlQuery> q = query(calls, doing);
        if (!q)
            return false;
        while (q->next())
            counts.remove(q->value(0), q->value(1).toInt(), q->value(2).toString());
        q.reset();
        // The alerts of its calls go with them, read by their numbers.
        SqlPart alerts { QStringLiteral("DELETE FROM alerts WHERE id BETWEEN ? AND ? AND record_id "
                                        "IN (SELECT id"),
            { AlertKey::firstOf(first.toLongLong()), AlertKey::lastOf(last.toLongLong()) } };
        alerts += range;
        alerts += QStringLiteral(")");
        SqlPart records { QStringLiteral("DELETE"), {} };
        records += range;
        // Alerts go first: their statement looks the calls up in records, and would match nothing
        // once those are deleted.
        if (!exec(alerts, doing) || !exec(records, doing))
            return false;
        if (QSqlError e; !counts.write(database(), device, m_c.dialect().rowsPerInsert, &e))
            return fail(e, doing);
        // A day whose last call went now stands at 0 and would otherwise stay as an empty row.
        if (!exec({ QStringLiteral("DELETE FROM call_days WHERE device_id = ? AND calls <= 0"),
                      { device } },
                doing))
            return false;
    }
    if (!exec({ QStringLiteral("DELETE FROM downloads WHERE id = ?"), { id } }, doing))
        return false;

    // The series as the records left in it make it.
    qint64 remaining = 0;
    // Worked out from the start, since a SHA-256 digest cannot have its last bytes taken out
    // again. The records are read by id because their order changes the result.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QByteArray firstRecord;
    QVariant lastYear = sqlNull<int>(), lastMonth = sqlNull<int>();
    {
        std::optional<QSqlQuery> r
            = query({ QStringLiteral("SELECT raw, call_year FROM records WHERE device_id = ? AND "
                                     "series_id = ? ORDER BY id"),
                        { device, series } },
                doing);
        if (!r)
            return false;
        while (r->next()) {
            const QByteArray raw = r->value(0).toByteArray();
            if (remaining++ == 0)
                firstRecord = raw;
            digest.addData(raw);
            // Year and month come from the same record, the last one with a year and at least 4
            // bytes, as the month is read from byte 3. If no record qualifies, both stay NULL.
            if (!r->value(1).isNull() && raw.size() > 3) {
                lastYear = r->value(1);
                lastMonth = decodeMonth(quint8(raw.at(3)));
            }
        }
    }
    if (remaining == 0) {
        // Nothing is left of it: the downloads that only repeated it go too.
        return exec({ QStringLiteral("DELETE FROM downloads WHERE series_id = ?"), { series } },
                   doing)
            && exec({ QStringLiteral("DELETE FROM series WHERE id = ?"), { series } }, doing);
    }
    return exec(
        { QStringLiteral("UPDATE series SET record_count = ?, digest = ?, first_record = ?, "
                         "last_year = ?, last_month = ? WHERE id = ?"),
            { remaining, digest.result(), firstRecord, lastYear, lastMonth, series } },
        doing);
}
