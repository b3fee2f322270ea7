#include "archive/batchstore.h"

#include "archive/alertkey.h"
#include "archive/callsummary.h"
#include "device/devicedate.h"

#include <QCryptographicHash>
#include <QSqlError>

using K = ExtraTexts::Key;

namespace {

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
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(kBatchColumns + QStringLiteral(" ORDER BY b.id")))
        return fail(q.lastError(), phrase(K::FaseElencoGruppi)), std::nullopt;
    QList<ArchiveBatch> out;
    while (q.next())
        out << batchOf(q);
    return out;
}

std::optional<ArchiveBatch> BatchStore::batch(qint64 id)
{
    QSqlQuery q(database());
    q.prepare(kBatchColumns + QStringLiteral(" WHERE b.id = ?"));
    q.addBindValue(id);
    if (!exec(q, phrase(K::FaseLetturaGruppo)) || !q.next())
        return std::nullopt;
    return batchOf(q);
}

bool BatchStore::removeBatch(qint64 id)
{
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
        QSqlQuery q(database());
        q.prepare(QStringLiteral("SELECT device_id, series_id, records_added, first_record_id, "
                                 "last_record_id FROM downloads WHERE id = ?"));
        q.addBindValue(id);
        if (!exec(q, doing))
            return false;
        if (!q.next())
            return fail(
                ArchiveError::Kind::Refused, phrase(K::MessArchNessunGruppo).arg(name()).arg(id));
        device = q.value(0).toLongLong();
        series = q.value(1).toLongLong();
        added = q.value(2).toLongLong();
        first = q.value(3);
        last = q.value(4);
    }
    if (!lockDevice(device, m_c.waitMs()))
        return false;
    if (!m_c.dialect().lockKeysShared.isEmpty() && !run(m_c.dialect().lockKeysShared, doing))
        return false;
    {
        // Records are matched against their series in order: only its last
        // batch can leave it whole.
        QSqlQuery q(database());
        q.prepare(QStringLiteral("SELECT MIN(id) FROM downloads WHERE series_id = ? AND id > ? "
                                 "AND records_added > 0"));
        q.addBindValue(series);
        q.addBindValue(id);
        if (!exec(q, doing) || !q.next())
            return false;
        if (!q.value(0).isNull())
            return fail(ArchiveError::Kind::Refused,
                phrase(K::MessArchGruppoSeguito).arg(id).arg(q.value(0).toLongLong()));
    }

    if (added > 0 && !first.isNull()) {
        QSqlError prefixesError;
        const std::optional<QStringList> prefixes
            = CallSummary::prefixes(database(), &prefixesError);
        if (!prefixes)
            return fail(prefixesError, doing);
        CallSummary::DayCounts counts(*prefixes);
        const QString range
            = QStringLiteral(" FROM records WHERE id BETWEEN ? AND ? AND download_id = ?");
        const auto bindRange = [&](QSqlQuery &q) {
            q.addBindValue(first);
            q.addBindValue(last);
            q.addBindValue(id);
        };
        QSqlQuery q(database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT called_at, user_no, digits") + range
            + QStringLiteral(" AND user_no IS NOT NULL"));
        bindRange(q);
        if (!exec(q, doing))
            return false;
        while (q.next())
            counts.remove(q.value(0), q.value(1).toInt(), q.value(2).toString());
        // The alerts of its calls go with them, read by their numbers.
        QSqlQuery alerts(database());
        alerts.prepare(QStringLiteral("DELETE FROM alerts WHERE id BETWEEN ? AND ? AND record_id "
                                      "IN (SELECT id")
            + range + QLatin1Char(')'));
        alerts.addBindValue(AlertKey::firstOf(first.toLongLong()));
        alerts.addBindValue(AlertKey::lastOf(last.toLongLong()));
        bindRange(alerts);
        if (!exec(alerts, doing))
            return false;
        QSqlQuery del(database());
        del.prepare(QStringLiteral("DELETE") + range);
        bindRange(del);
        if (!exec(del, doing))
            return false;
        if (QSqlError e; !counts.write(database(), device, m_c.dialect().rowsPerInsert, &e))
            return fail(e, doing);
        QSqlQuery empty(database());
        empty.prepare(QStringLiteral("DELETE FROM call_days WHERE device_id = ? AND calls <= 0"));
        empty.addBindValue(device);
        if (!exec(empty, doing))
            return false;
    }
    QSqlQuery q(database());
    q.prepare(QStringLiteral("DELETE FROM downloads WHERE id = ?"));
    q.addBindValue(id);
    if (!exec(q, doing))
        return false;

    // The series as the records left in it make it.
    qint64 remaining = 0;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QByteArray firstRecord;
    QVariant lastYear = sqlNull<int>(), lastMonth = sqlNull<int>();
    {
        QSqlQuery r(database());
        r.setForwardOnly(true);
        r.prepare(QStringLiteral("SELECT raw, call_year FROM records WHERE device_id = ? AND "
                                 "series_id = ? ORDER BY id"));
        r.addBindValue(device);
        r.addBindValue(series);
        if (!exec(r, doing))
            return false;
        while (r.next()) {
            const QByteArray raw = r.value(0).toByteArray();
            if (remaining++ == 0)
                firstRecord = raw;
            digest.addData(raw);
            if (!r.value(1).isNull() && raw.size() > 3) {
                lastYear = r.value(1);
                lastMonth = decodeMonth(quint8(raw.at(3)));
            }
        }
    }
    if (remaining == 0) {
        // Nothing is left of it: the downloads that only repeated it go too.
        for (const char *sql :
            { "DELETE FROM downloads WHERE series_id = ?", "DELETE FROM series WHERE id = ?" }) {
            QSqlQuery d(database());
            d.prepare(QLatin1String(sql));
            d.addBindValue(series);
            if (!exec(d, doing))
                return false;
        }
        return true;
    }
    QSqlQuery u(database());
    u.prepare(QStringLiteral("UPDATE series SET record_count = ?, digest = ?, first_record = ?, "
                             "last_year = ?, last_month = ? WHERE id = ?"));
    u.addBindValue(remaining);
    u.addBindValue(digest.result());
    u.addBindValue(firstRecord);
    u.addBindValue(lastYear);
    u.addBindValue(lastMonth);
    u.addBindValue(series);
    return exec(u, doing);
}
