/*
 * Keeps the rights sets uploaded to devices and a dated history of the names of their entries.
 * Storing a set also takes the names from the head of its text and passes them to
 * followEntryNames, which setEntryNames uses too and which adds a row only where a name changed.
 * Reading goes through entryNameHistory, whose row order entryNames needs to find the current
 * names. The writing methods run in one transaction, so a device added for a write that then fails
 * is rolled back with it. followEntryNames opens none itself and must be called inside its
 * caller's.
 */
#include "archive/rightsstore.h"
#include "archive/archivekeys.h"

#include "archive/archivelimits.h"
#include "archive/entrynames.h"
#include "archive/sqlpart.h"
#include "rights/rightsfile.h"

#include <QHash>
#include <QPair>

using K = ArchiveKey;

// ---- entry names: each user's names with the days they hold from ----------

bool RightsStore::followEntryNames(qint64 device, const QStringList &names, int day)
{
    // The name each entry holds now; a changed one holds from the day, the
    // first an entry is given from the beginning.
    QSqlQuery q(database());
    // The order by from_day matters: the loop below overwrites the hash value for each row of an
    // entry, so the latest day is what remains.
    q.prepare(QStringLiteral("SELECT entry_no, from_day, name FROM entry_names WHERE device_id = "
                             "? ORDER BY entry_no, from_day"));
    q.addBindValue(device);
    if (!exec(q, phrase(K::FaseLetturaNomi)))
        return false;
    QHash<int, QPair<int, QString>> now;
    while (q.next())
        now[q.value(0).toInt()] = { q.value(1).toInt(), q.value(2).toString() };
    for (int i = 0; i < names.size() || i < int(now.size()); ++i) {
        // Never NULL: an entry without a name holds the built-in one.
        const QString name
            = i < names.size() && !names.at(i).isNull() ? names.at(i) : QStringLiteral("");
        const auto held = now.constFind(i);
        // An entry with no row yet and no name given needs no row. One that has a row is written
        // only if the name differs, so storing the same names again changes nothing.
        if (held == now.constEnd() ? name.isEmpty() : held->second == name)
            continue;
        // With no row for entry 1, "A" is stored from day 0. A later "B" gets a row from the given
        // day and the row of "A" stays as history. If "C" follows on that same day, the row of "B"
        // is deleted and replaced.
        const int from = held == now.constEnd() ? 0 : day;
        // A second change the same day corrects the first.
        if (!exec({ QStringLiteral("DELETE FROM entry_names WHERE device_id = ? AND entry_no = ? "
                                   "AND from_day = ?"),
                      { device, i, from } },
                phrase(K::FaseScritturaNomi))
            || !exec({ QStringLiteral("INSERT INTO entry_names(device_id, entry_no, from_day, "
                                      "name) VALUES (?, ?, ?, ?)"),
                         { device, i, from, name } },
                phrase(K::FaseScritturaNomi)))
            return false;
    }
    return true;
}

bool RightsStore::setEntryNames(const QString &device, const QStringList &names, const QDate &day)
{
    error() = {};
    if (!m_c.isOpen() || refuseDevice(device) || !begin())
        return false;
    const std::optional<qint64> dev = deviceId(device, true);
    if (!dev || !followEntryNames(*dev, names, EntryNames::dayKey(day)))
        return rollback(), false;
    return commit();
}

QStringList RightsStore::entryNames(const QString &device)
{
    QStringList names;
    const std::optional<QList<EntryName>> history = entryNameHistory(device);
    if (!history)
        return names;
    // Entries without a row are padded so that the index stays the entry number. Rows (0, "A"),
    // (0, "B"), (2, "C") in day order give "B", an empty name, "C".
    for (const EntryName &n : *history) {
        // The last of each entry is the one it holds now.
        while (names.size() <= n.entry)
            names << QString();
        names[n.entry] = n.name;
    }
    // An entry a later set no longer names holds the built-in name.
    while (!names.isEmpty() && names.last().isEmpty())
        names.removeLast();
    return names;
}

std::optional<QList<EntryName>> RightsStore::entryNameHistory(const QString &device)
{
    // Where the names carry no day, the column is replaced by the constant 0, so each name reads
    // as held from the beginning, and the day is left out of the ordering as well.
    const bool dated = EntryNames::dated(database());
    SqlPart sql { QStringLiteral("SELECT d.name, n.entry_no, %1, n.name FROM entry_names n JOIN "
                                 "devices d ON d.id = n.device_id")
                      .arg(dated ? QStringLiteral("n.from_day") : QStringLiteral("0")),
        {} };
    if (!device.isEmpty()) {
        sql.sql += QStringLiteral(" WHERE d.name = ?");
        sql.binds << device;
    }
    sql.sql += QStringLiteral(" ORDER BY d.name, n.entry_no%1")
                   .arg(dated ? QStringLiteral(", n.from_day") : QString());
    std::optional<QSqlQuery> q = query(sql, phrase(K::FaseLetturaNomi));
    if (!q)
        return std::nullopt;
    QList<EntryName> out;
    while (q->next())
        out << EntryName { q->value(0).toString(), q->value(1).toInt(), q->value(2).toInt(),
            q->value(3).toString() };
    return out;
}

bool RightsStore::setEntryNameHistory(const QList<EntryName> &names, const QString &device)
{
    error() = {};
    if (!m_c.isOpen() || (!device.isEmpty() && refuseDevice(device)) || !begin())
        return false;
    // Serves both as the lookup from name to id and as the test of which devices are accepted.
    // With a device given it holds that one alone; otherwise it holds the devices already stored,
    // and none is added.
    QHash<QString, qint64> ids;
    if (!device.isEmpty()) {
        const std::optional<qint64> dev = deviceId(device, true);
        if (!dev)
            return rollback(), false;
        ids.insert(device, *dev);
    } else {
        std::optional<QSqlQuery> d = query({ QStringLiteral("SELECT id, name FROM devices"), {} },
            phrase(K::FaseLetturaDispositivo));
        if (!d)
            return rollback(), false;
        while (d->next())
            ids.insert(d->value(1).toString(), d->value(0).toLongLong());
    }
    // Every name first checked: a device the archive does not hold changes nothing.
    for (const EntryName &n : names)
        if (!ids.contains(n.device)) {
            rollback();
            return fail(ArchiveError::Kind::Refused,
                phrase(K::MessNomiDispositivo).arg(ArchiveLimits::shown(n.device)));
        }
    // The old history goes entirely before the new rows are written, so an empty list leaves the
    // device, or the whole archive, without names. Until the commit a failed insert still brings
    // the old rows back.
    const SqlPart clear = device.isEmpty()
        ? SqlPart { QStringLiteral("DELETE FROM entry_names"), {} }
        : SqlPart { QStringLiteral("DELETE FROM entry_names WHERE device_id = ?"),
              { ids.value(device) } };
    if (!exec(clear, phrase(K::FaseScritturaNomi)))
        return rollback(), false;
    // Prepared once and bound again by position for each name, so the bind order must follow the
    // column list.
    QSqlQuery q(database());
    q.prepare(QStringLiteral(
        "INSERT INTO entry_names(device_id, entry_no, from_day, name) VALUES (?, ?, ?, ?)"));
    for (const EntryName &n : names) {
        if (!device.isEmpty() && n.device != device)
            continue;
        q.bindValue(0, ids.value(n.device));
        q.bindValue(1, n.entry);
        q.bindValue(2, n.from);
        // A null QString would be bound as SQL NULL, so it is turned into an empty text first.
        q.bindValue(3, n.name.isNull() ? QStringLiteral("") : n.name);
        if (!exec(q, phrase(K::FaseScritturaNomi)))
            return rollback(), false;
    }
    return commit();
}

bool RightsStore::storeRightsSet(const QString &device, const QString &content, const QDateTime &at)
{
    error() = {};
    if (!m_c.isOpen() || refuseDevice(device) || !begin())
        return false;
    const std::optional<qint64> dev = deviceId(device, true);
    if (!dev)
        return rollback(), false;
    // Each upload adds a row and leaves earlier sets in place. The time is written as UTC, whose
    // ISO form ends in Z, so lastRightsSet reads it back as UTC.
    if (!exec({ QStringLiteral(
                    "INSERT INTO rights_sets(device_id, stored_at, content) VALUES (?, ?, ?)"),
                  { *dev, at.toUTC().toString(Qt::ISODate), content } },
            phrase(K::FaseScritturaDiritti)))
        return rollback(), false;
    // The names are the lines before the first list header.
    QStringList names;
    QStringList lines = content.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the CR LF of the last line
    // A line's position is its entry number, so a blank line before the header is kept as an
    // unnamed entry. Skipping it would move the names after it to the wrong entries.
    for (const QString &line : lines) {
        if (RightsFile::isHeader(line))
            break;
        names << line;
    }
    // The day is the local one, although the set's time is stored in UTC. An upload at 23:30 UTC
    // on a machine two hours ahead names its entries from the next day.
    if (!followEntryNames(*dev, names, EntryNames::dayKey(at.toLocalTime().date())))
        return rollback(), false;
    return commit();
}

bool RightsStore::storeRightsSet(
    const QString &device, const RightsTables &tables, const QDateTime &at)
{
    // The tables are turned into the same text an uploaded file has, including the final CR LF, so
    // both overloads store and name entries by one path.
    const QStringList lines = RightsFile::linee(tables);
    return storeRightsSet(device, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), at);
}

std::optional<RightsStore::RightsSetRecord> RightsStore::lastRightsSet(const QString &device)
{
    // The newest set is the one with the highest id, not the latest stored_at, and only the first
    // row is read.
    std::optional<QSqlQuery> q = query(
        { QStringLiteral("SELECT r.id, r.stored_at, r.content FROM rights_sets r JOIN devices d "
                         "ON d.id = r.device_id WHERE d.name = ? ORDER BY r.id DESC"),
            { device } },
        phrase(K::FaseLetturaDiritti));
    // A failed read and a device without any set both return none.
    if (!q || !q->next())
        return std::nullopt;
    RightsSetRecord r;
    r.id = q->value(0).toLongLong();
    r.device = device;
    r.storedAt = QDateTime::fromString(q->value(1).toString(), Qt::ISODate);
    r.content = q->value(2).toString();
    return r;
}
