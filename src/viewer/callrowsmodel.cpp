/*
 * Fills a table with calls, one chunk at a time as the view scrolls. reload() gets the ordered
 * parts of the query, opens the first and reads a chunk; fetchMore() goes on from there, taking
 * the next part when one runs out. A part is read through one open cursor or, where the dialect
 * pages its reads, by a new statement per page; nextRow() hides the difference. An error ends the
 * reading just as the last row does, so m_error tells the two apart. The query is held by
 * reference and must outlive the model.
 */
#include "viewer/callrowsmodel.h"

#include "archive/archivedialect.h"

#include <QSqlError>

CallRowsModel::CallRowsModel(const CallViewQuery &query, QObject *parent)
    : QAbstractTableModel(parent)
    , m_query(query)
{
}

void CallRowsModel::setHeadings(
    const std::array<QString, CallColumnCount> &headings, const QString &noDate)
{
    m_headings = headings;
    m_noDate = noDate;
    emit headerDataChanged(Qt::Horizontal, 0, CallColumnCount - 1);
    // The text for a missing date is drawn in the cells, so the rows already shown change too.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, CallColumnCount - 1));
}

bool CallRowsModel::reload(QSqlDatabase db)
{
    beginResetModel();
    m_db = db;
    m_rows.clear();
    m_devices.clear();
    m_cursor.reset();
    m_current.reset();
    m_page.clear();
    m_pending.clear();
    m_atEnd = true;
    m_error.clear();
    m_timedOut = false;
    // Has to come before sorted(): the statements depend on what this finds in the archive.
    m_query.followArchive(db);
    m_pending = m_query.sorted(db, m_filter, m_sortColumn, m_descending);
    if (m_error.isEmpty() && openNext()) {
        m_atEnd = false;
        readChunk(ChunkSize, m_rows);
    }
    endResetModel();
    return m_error.isEmpty();
}

// Takes the first waiting part off the list and starts it. False means that no part is left or
// that the statement failed, with m_error then set. A part without rows still gives true:
// nextRow() ends at once and readChunk() comes back for the next part.
bool CallRowsModel::openNext()
{
    m_cursor.reset();
    m_current.reset();
    if (m_pending.isEmpty())
        return false;
    const CallRowsPart part = m_pending.takeFirst();
    m_paged = ArchiveDialect::of(m_db).pagedReads;
    if (m_paged) {
        m_current = part;
        m_offset = 0;
        m_after.clear();
        m_pageSize = ChunkSize;
        return readPage();
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!part.statement.prepare(q) || !q.exec()) {
        fail(q.lastError());
        return false;
    }
    m_cursor = std::move(q);
    return true;
}

bool CallRowsModel::readPage()
{
    // Each page twice the last: by offset, the rows passed over add up to no
    // more than the rows read; keyed, fewer statements for a long read.
    const bool keyed = !m_current->keys.isEmpty();
    const SqlPart sql = keyed ? m_current->page(m_after, m_pageSize)
                              : CallViewQuery::page(m_current->statement, m_pageSize, m_offset);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    m_page.clear();
    m_pageAt = 0;
    if (!sql.prepare(q) || !q.exec()) {
        fail(q.lastError());
        return false;
    }
    const int keys = int(m_current->keys.size());
    while (q.next()) {
        m_page.append(rowOf(q));
        // Only the last row of a full page leaves its keys, as nothing is read after a short page.
        // The keys follow the six fixed columns of rowColumns(), hence 6 + k.
        if (keys > 0 && m_page.size() == m_pageSize) {
            m_after.clear();
            for (int k = 0; k < keys; ++k)
                m_after << q.value(6 + k);
        }
    }
    if (q.lastError().isValid()) {
        fail(q.lastError());
        return false;
    }
    m_pageFull = m_page.size() == m_pageSize;
    m_offset += m_page.size();
    // The pages hold 256, 512, 1024 rows and so on up to the cap. By offset, the second asks for
    // 512 rows after the first 256. m_pageFull is worked out before this line, while m_pageSize is
    // still the size asked for.
    m_pageSize = std::min(m_pageSize * 2, keyed ? MaxKeyedPageSize : MaxPageSize);
    return true;
}

bool CallRowsModel::nextRow(Row &row)
{
    if (!m_paged) {
        if (!m_cursor->next()) {
            if (m_cursor->lastError().isValid())
                fail(m_cursor->lastError());
            return false;
        }
        row = rowOf(*m_cursor);
        return true;
    }
    // A part of exactly 256 rows costs one more statement, whose empty page ends it.
    if (m_pageAt == m_page.size() && (!m_pageFull || !readPage() || m_page.isEmpty()))
        return false;
    row = m_page.at(m_pageAt++);
    return true;
}

void CallRowsModel::fail(const QSqlError &error)
{
    m_error = error.text();
    m_timedOut = ViewerTimeouts::isTimeout(error);
    m_pending.clear();
}

CallRowsModel::Row CallRowsModel::rowOf(const QSqlQuery &q)
{
    Row r;
    const QVariant at = q.value(0);
    r.calledAt = at.isNull() ? 0 : at.toLongLong();
    const QString device = q.value(1).toString();
    // Few devices: the row keeps an index, the names are kept once.
    r.device = int(m_devices.indexOf(device));
    if (r.device < 0) {
        r.device = int(m_devices.size());
        m_devices << device;
    }
    r.user = q.value(2).toInt();
    r.digits = q.value(3).toString();
    r.hidden = q.value(4).toInt();
    r.category = q.value(5).isNull() ? -1 : q.value(5).toInt();
    return r;
}

void CallRowsModel::readChunk(int count, QVector<Row> &out)
{
    for (int i = 0; i < count; ++i) {
        Row r;
        if (!nextRow(r)) {
            // Letting go of a cursor lets go of the database's read snapshot.
            if (m_error.isEmpty() && openNext()) {
                // Changing to another part yields no row, so this turn is not counted: 200 rows
                // left in one part are followed by 56 of the next in the same chunk.
                --i;
                continue;
            }
            m_atEnd = true;
            m_cursor.reset();
            m_current.reset();
            m_page.clear();
            return;
        }
        out.append(std::move(r));
    }
}

int CallRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CallRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : CallColumnCount;
}

QString CallRowsModel::text(const Row &row, CallColumn column) const
{
    switch (column) {
    case CallColumn::DateTime:
        return callTimeText(row.calledAt, m_noDate);
    case CallColumn::User:
        return QString::number(row.user);
    case CallColumn::Name:
        return m_query.names().name(deviceName(row), row.user, row.calledAt);
    case CallColumn::Number:
        return maskedNumber(row.digits, m_filter.fullNumbers, m_query.maskDigits(), row.hidden);
    case CallColumn::Category:
        return m_query.categoryOfRow(row.digits, row.hidden, row.category);
    case CallColumn::Device:
        return deviceName(row);
    }
    return {};
}

QVariant CallRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const CallColumn column = CallColumn(index.column());
    if (role == Qt::DisplayRole)
        return text(m_rows.at(index.row()), column);
    if (role == Qt::TextAlignmentRole && column == CallColumn::User)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant CallRowsModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < CallColumnCount)
        return m_headings[size_t(section)];
    return QAbstractTableModel::headerData(section, o, role);
}

bool CallRowsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void CallRowsModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || m_atEnd)
        return;
    // The rows are read first, then announced: the view learns the exact count.
    QVector<Row> more;
    more.reserve(ChunkSize);
    readChunk(ChunkSize, more);
    // beginInsertRows() needs at least one row. Rows read before an error are still added.
    if (more.isEmpty())
        return;
    const int before = int(m_rows.size());
    beginInsertRows({}, before, before + int(more.size()) - 1);
    m_rows += more;
    endInsertRows();
}

void CallRowsModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= CallColumnCount)
        return;
    m_sortColumn = CallColumn(column);
    m_descending = order == Qt::DescendingOrder;
    // Before the first reload() there is no database, so the order is only remembered for it.
    if (m_db.isValid())
        reload(m_db);
}
