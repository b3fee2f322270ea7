/*
 * Records and reports the last known actions of each device: download, rights upload, clock
 * setting and recent calls. noteClockSet() writes in a transaction and may add the device, while
 * deviceActivity() only looks it up and fills one structure query by query, giving nothing as soon
 * as a required one fails.
 */
#include "archive/devicestore.h"
#include "archive/archivekeys.h"

using K = ArchiveKey;

QStringList DeviceStore::devices()
{
    QStringList out;
    std::optional<QSqlQuery> q
        = query({ QStringLiteral("SELECT name FROM devices ORDER BY name"), {} },
            phrase(K::FaseElencoDispositivi));
    while (q && q->next())
        out << q->value(0).toString();
    return out;
}

namespace {

QDateTime isoTime(const QVariant &value)
{
    return value.isNull() ? QDateTime() : QDateTime::fromString(value.toString(), Qt::ISODate);
}

} // namespace

bool DeviceStore::noteClockSet(const QString &device, const QDateTime &at)
{
    error() = {};
    if (!m_c.isOpen() || refuseDevice(device) || !begin())
        return false;
    const std::optional<qint64> dev = deviceId(device, true);
    // The device may have been added just above; the rollback takes that back too, so no device
    // stays behind without its clock time.
    if (!dev)
        return rollback(), false;
    if (!exec({ QStringLiteral("UPDATE devices SET clock_set_at = ? WHERE id = ?"),
                  { at.toUTC().toString(Qt::ISODate), *dev } },
            phrase(K::FaseScritturaOrologio)))
        return rollback(), false;
    return commit();
}

std::optional<DeviceStore::DeviceActivity> DeviceStore::deviceActivity(
    const QString &device, const QDate &today)
{
    error() = {};
    DeviceActivity a;
    const std::optional<qint64> dev = deviceId(device, false);
    if (!dev)
        return std::nullopt;
    // An id of 0 means the archive does not hold the device, which is an answer and not an error:
    // known stays false.
    if (*dev == 0)
        return a;
    a.known = true;
    const QString doing = phrase(K::FaseLetturaDispositivo);
    // The highest id is the download archived last. Without a row the time stays invalid and both
    // counts stay 0.
    std::optional<QSqlQuery> q = query(
        { QStringLiteral("SELECT archived_at, records_received, calls_added FROM downloads"
                         " WHERE device_id = ? AND kind = 'download' ORDER BY id DESC LIMIT 1"),
            { *dev } },
        doing);
    if (!q)
        return std::nullopt;
    if (q->next()) {
        a.lastDownload = isoTime(q->value(0));
        a.lastDownloadRecords = q->value(1).toLongLong();
        a.lastDownloadCalls = q->value(2).toLongLong();
    }
    q = query(
        { QStringLiteral("SELECT MAX(stored_at) FROM rights_sets WHERE device_id = ?"), { *dev } },
        doing);
    if (!q)
        return std::nullopt;
    // MAX gives a row even when the device has no rights set; its value is then null, which
    // isoTime() turns into an invalid time.
    if (q->next())
        a.lastUpload = isoTime(q->value(0));
    // The time of a call is the number YYYYMMDDhhmm of the device's clock.
    const qint64 from
        = today.addDays(1 - RecentDays).toString(QStringLiteral("yyyyMMdd")).toLongLong() * 10000;
    // For 2026-03-05 the limit is 202602040000, the start of the 30th day counting today. Packed
    // times compare in time order as plain numbers, and a call with a null time fails the
    // comparison and is not counted.
    q = query({ QStringLiteral(
                    "SELECT COUNT(user_no) FROM records WHERE device_id = ? AND called_at >= ?"),
                  { *dev, from } },
        doing);
    if (!q)
        return std::nullopt;
    if (q->next())
        a.recentCalls = q->value(0).toLongLong();
    q.reset();
    // Missing from an archive read as it is, of a version before the column:
    // no failure then.
    QSqlQuery clock(database());
    // Run directly and not through query(), so that a failure here just leaves lastClock invalid
    // and the rest of the answer stands.
    if (SqlPart { QStringLiteral("SELECT clock_set_at FROM devices WHERE id = ?"), { *dev } }.run(
            clock)
        && clock.next())
        a.lastClock = isoTime(clock.value(0));
    return a;
}
