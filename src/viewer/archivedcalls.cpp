/*
 * Reads the calls a filter takes in three forms: a total, a count per user number, or one visit
 * per call. Each function gets its conditions from the shared plainQuery() and has run() execute
 * the statement, which returns the query standing before its first row. Errors met while stepping
 * through rows end next() just as the last row does, so the loops ask lastError() afterwards.
 */
#include "viewer/archivedcalls.h"

#include "archive/callarchive.h"
#include "viewer/callview.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The filter's categories are not asked for here: no categories, no names.
const CallViewQuery &plainQuery()
{
    // Statics are built in this order and destroyed in reverse, so both objects outlive the query
    // made from them.
    static const CallCategories categories;
    static const EntryNameBook names;
    static const CallViewQuery query(categories, names);
    return query;
}

std::optional<QSqlQuery> run(CallArchive &archive, const SqlPart &sql, QString *error = nullptr)
{
    QSqlQuery q(archive.database());
    // Spares the driver from caching rows already passed; callers may therefore only move on with
    // next().
    q.setForwardOnly(true);
    if (!sql.prepare(q) || !q.exec()) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    return q;
}

} // namespace

namespace ArchivedCalls {

qint64 count(CallArchive &archive, const CallFilter &filter)
{
    SqlPart sql { QStringLiteral("SELECT COUNT(*) FROM records r"), {} };
    sql += plainQuery().where(filter);
    std::optional<QSqlQuery> q = run(archive, sql);
    if (!q || !q->next())
        return -1;
    return q->value(0).toLongLong();
}

std::optional<QList<QPair<int, qint64>>> perUser(CallArchive &archive, const CallFilter &filter)
{
    SqlPart sql { QStringLiteral("SELECT r.user_no, COUNT(*) FROM records r"), {} };
    sql += plainQuery().where(filter);
    sql.sql += QStringLiteral(" GROUP BY r.user_no ORDER BY r.user_no");
    std::optional<QSqlQuery> q = run(archive, sql);
    if (!q)
        return std::nullopt;
    QList<QPair<int, qint64>> out;
    while (q->next())
        out.append({ q->value(0).toInt(), q->value(1).toLongLong() });
    // A list cut short by an error is dropped, not returned as if complete.
    if (q->lastError().isValid())
        return std::nullopt;
    return out;
}

bool forEach(CallArchive &archive, const CallFilter &filter,
    const std::function<bool(const ArchivedCall &)> &visit, QString *error)
{
    std::optional<QSqlQuery> q = run(archive, plainQuery().archived(filter), error);
    if (!q)
        return false;
    // A visitor that stops early is a success, as is a filter that takes no calls.
    while (q->next())
        if (!visit(CallArchive::callOf(*q)))
            return true;
    if (q->lastError().isValid()) {
        if (error)
            *error = q->lastError().text();
        return false;
    }
    return true;
}

} // namespace ArchivedCalls
