#include "archive/callsummary.h"

#include "archive/archivedialect.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The counts of the calls a condition on records r takes.
QString countsOf(const QString &condition)
{
    return QStringLiteral("INSERT INTO call_days(day, device_id, user_no, lead, calls)"
                          " SELECT s.day, s.device_id, s.user_no, s.lead, COUNT(*) FROM ("
                          "SELECT COALESCE(r.called_at / 10000, 0) AS day, r.device_id, r.user_no,"
                          " COALESCE((SELECT p.prefix FROM call_prefixes p"
                          " WHERE substr(r.digits, 1, length(p.prefix)) = p.prefix"
                          " ORDER BY length(p.prefix) DESC LIMIT 1), '') AS lead"
                          " FROM records r WHERE r.user_no IS NOT NULL%1) s"
                          " WHERE s.day >= 0 GROUP BY s.day, s.device_id, s.user_no, s.lead")
        .arg(condition);
}

QSet<QString> asSet(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

QStringList CallSummary::schema()
{
    return {
        // Counted afresh even where an interrupted upgrade left the tables.
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS call_prefixes (prefix VARCHAR(255) NOT NULL PRIMARY KEY)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS call_days ("
                       " day INTEGER NOT NULL,"
                       " device_id INTEGER NOT NULL REFERENCES devices(id),"
                       " user_no SMALLINT NOT NULL,"
                       " lead VARCHAR(255) NOT NULL,"
                       " calls BIGINT NOT NULL,"
                       " PRIMARY KEY (day, device_id, user_no, lead))"),
        QStringLiteral("DELETE FROM call_prefixes"),
        QStringLiteral("DELETE FROM call_days"),
        countsOf(QString()),
    };
}

bool CallSummary::addDownload(QSqlQuery &q, qint64 downloadId, qint64 afterId)
{
    if (!q.prepare(countsOf(QStringLiteral(" AND r.id > ? AND r.download_id = ?"))
            + QStringLiteral(" ON CONFLICT (day, device_id, user_no, lead)"
                             " DO UPDATE SET calls = call_days.calls + excluded.calls")))
        return false;
    q.addBindValue(afterId);
    q.addBindValue(downloadId);
    return q.exec();
}

QStringList CallSummary::prefixes(QSqlDatabase db, bool *ok)
{
    QStringList out;
    QSqlQuery q(db);
    const bool read = q.exec(QStringLiteral("SELECT prefix FROM call_prefixes ORDER BY prefix"));
    while (read && q.next())
        out << q.value(0).toString();
    if (ok)
        *ok = read;
    return out;
}

bool CallSummary::keepBy(
    QSqlDatabase db, const ArchiveDialect &dialect, const QStringList &wanted, QString *error)
{
    bool ok = false;
    if (asSet(prefixes(db, &ok)) == asSet(wanted) && ok)
        return true;
    QSqlQuery q(db);
    const auto failed = [&] {
        if (error)
            *error = q.lastError().text();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    if (!q.exec(dialect.beginWrite))
        return failed();
    // An import holds its device while it adds calls and their counts.
    if (!dialect.lockDevice.isEmpty()) {
        QList<qint64> devices;
        if (!q.exec(QStringLiteral("SELECT id FROM devices ORDER BY id")))
            return failed();
        while (q.next())
            devices << q.value(0).toLongLong();
        for (qint64 id : devices) {
            q.prepare(dialect.lockDevice);
            q.addBindValue(id);
            if (!q.exec())
                return failed();
        }
    }
    if (!q.exec(QStringLiteral("DELETE FROM call_prefixes")))
        return failed();
    for (const QString &prefix : asSet(wanted)) {
        q.prepare(QStringLiteral("INSERT INTO call_prefixes(prefix) VALUES (?)"));
        q.addBindValue(prefix);
        if (!q.exec())
            return failed();
    }
    if (!q.exec(QStringLiteral("DELETE FROM call_days")) || !q.exec(countsOf(QString()))
        || !q.exec(QStringLiteral("COMMIT")))
        return failed();
    return true;
}
