#include "archive/rightsstore.h"
#include "archive/archivekeys.h"

#include "rights/rightsfile.h"

using K = ArchiveKey;

bool RightsStore::replaceEntryNames(qint64 device, const QStringList &names)
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("DELETE FROM entry_names WHERE device_id = ?"));
    q.addBindValue(device);
    if (!exec(q, phrase(K::FaseScritturaNomi)))
        return false;
    q.prepare(
        QStringLiteral("INSERT INTO entry_names(device_id, entry_no, name) VALUES (?, ?, ?)"));
    for (int i = 0; i < names.size(); ++i) {
        q.bindValue(0, device);
        q.bindValue(1, i);
        q.bindValue(2, names.at(i));
        if (!exec(q, phrase(K::FaseScritturaNomi)))
            return false;
    }
    return true;
}

bool RightsStore::setEntryNames(const QString &device, const QStringList &names)
{
    error() = {};
    if (!m_c.isOpen() || refuseDevice(device) || !begin())
        return false;
    const std::optional<qint64> dev = deviceId(device, true);
    if (!dev || !replaceEntryNames(*dev, names))
        return rollback(), false;
    return commit();
}

QStringList RightsStore::entryNames(const QString &device)
{
    QStringList names;
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT n.name FROM entry_names n JOIN devices d ON d.id = "
                             "n.device_id WHERE d.name = ? ORDER BY n.entry_no"));
    q.addBindValue(device);
    if (exec(q, phrase(K::FaseLetturaNomi)))
        while (q.next())
            names << q.value(0).toString();
    return names;
}

bool RightsStore::storeRightsSet(const QString &device, const QString &content, const QDateTime &at)
{
    error() = {};
    if (!m_c.isOpen() || refuseDevice(device) || !begin())
        return false;
    const std::optional<qint64> dev = deviceId(device, true);
    if (!dev)
        return rollback(), false;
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
    for (const QString &line : lines) {
        if (RightsFile::isHeader(line))
            break;
        names << line;
    }
    if (!replaceEntryNames(*dev, names))
        return rollback(), false;
    return commit();
}

bool RightsStore::storeRightsSet(
    const QString &device, const RightsTables &tables, const QDateTime &at)
{
    const QStringList lines = RightsFile::linee(tables);
    return storeRightsSet(device, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), at);
}

std::optional<RightsStore::RightsSetRecord> RightsStore::lastRightsSet(const QString &device)
{
    std::optional<QSqlQuery> q = query(
        { QStringLiteral("SELECT r.id, r.stored_at, r.content FROM rights_sets r JOIN devices d "
                         "ON d.id = r.device_id WHERE d.name = ? ORDER BY r.id DESC"),
            { device } },
        phrase(K::FaseLetturaDiritti));
    if (!q || !q->next())
        return std::nullopt;
    RightsSetRecord r;
    r.id = q->value(0).toLongLong();
    r.device = device;
    r.storedAt = QDateTime::fromString(q->value(1).toString(), Qt::ISODate);
    r.content = q->value(2).toString();
    return r;
}
