/*
 * Reads calls from the database one row at a time and turns each row into an ArchivedCall, or just
 * counts them. The column list and callOf depend on each other by position.
 */
#include "archive/callreader.h"
#include "archive/archivekeys.h"

#include "archive/packedcalltime.h"

#include <QSqlError>

using K = ArchiveKey;

namespace {

// The columns of an ArchivedCall, in its order.
const QString kCallColumns
    = QStringLiteral("id, device, user_no, digits, call_year, called_at, raw");

} // namespace

// Values are taken by position, so a query using this must select the columns in the order of
// kCallColumns.
ArchivedCall CallReader::callOf(const QSqlQuery &q)
{
    ArchivedCall c;
    c.id = q.value(0).toLongLong();
    c.device = q.value(1).toString();
    c.user = q.value(2).toInt();
    c.digits = q.value(3).toString();
    // A null year or time leaves the field as ArchivedCall initialises it, instead of turning null
    // into 0.
    if (!q.value(4).isNull())
        c.year = q.value(4).toInt();
    if (!q.value(5).isNull())
        c.calledAt = PackedCallTime(q.value(5).toLongLong()).toDateTime();
    c.raw = q.value(6).toByteArray();
    return c;
}

bool CallReader::forEachCall(const std::function<bool(const ArchivedCall &)> &visit)
{
    const QString doing = phrase(K::FaseLetturaChiamate);
    std::optional<QSqlQuery> q = query(
        { QStringLiteral("SELECT ") + kCallColumns + QStringLiteral(" FROM calls ORDER BY id"),
            {} },
        doing);
    if (!q)
        return false;
    while (q->next()) {
        const ArchivedCall c = callOf(*q);
        // Stopping early counts as success.
        if (!visit(c))
            return true;
    }
    // next() returns false both at the end and on an error; only lastError tells them apart.
    return !q->lastError().isValid() || fail(q->lastError(), doing);
}

qint64 CallReader::callCount()
{
    std::optional<QSqlQuery> q = query(
        { QStringLiteral("SELECT COUNT(*) FROM calls"), {} }, phrase(K::FaseLetturaChiamate));
    if (!q)
        return -1;
    if (!q->next()) {
        fail(q->lastError(), phrase(K::FaseLetturaChiamate));
        return -1;
    }
    return q->value(0).toLongLong();
}
