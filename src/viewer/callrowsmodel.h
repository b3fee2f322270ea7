#pragma once

#include "viewer/callview.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVector>
#include <array>
#include <optional>

// The calls of the archive as a table, read from the database as the view
// scrolls (canFetchMore/fetchMore), so a million calls open at once. Sorting
// and filtering run a new query; the totals are the database's too.
class CallRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        qint64 calledAt = 0; // YYYYMMDDhhmm, 0 without a real date
        int user = 0;
        int device = 0; // index into devices()
        QString digits;
        int hidden = 0; // digits retention deleted
        int category = -1; // the stored key, -1 where there is none
    };

    // Rows read from the database at a time.
    static constexpr int ChunkSize = 256;
    // The most rows one page holds where they are read a page at a time: by
    // offset the pages grow, so the rows passed over stay few; keyed pages
    // cost their own rows only, so they stay short enough for a scroll step.
    static constexpr int MaxPageSize = 65536;
    static constexpr int MaxKeyedPageSize = 4096;

    CallRowsModel(const CallViewQuery &query, QObject *parent = nullptr);

    // Runs the query for the current filter and order on db. False (and
    // lastError()) when the database fails; the table is then empty.
    bool reload(QSqlDatabase db);
    void setFilter(const CallFilter &filter) { m_filter = filter; }
    const CallFilter &filter() const { return m_filter; }
    CallColumn sortColumn() const { return m_sortColumn; }
    bool sortDescending() const { return m_descending; }
    QString lastError() const { return m_error; }
    // Whether the last error was the server ending a statement that ran
    // longer than its session allows (see ViewerTimeouts).
    bool timedOut() const { return m_timedOut; }

    // Column titles and the text of a call without a real date.
    void setHeadings(const std::array<QString, CallColumnCount> &headings, const QString &noDate);

    const Row &row(int r) const { return m_rows.at(r); }
    QString deviceName(const Row &row) const { return m_devices.value(row.device); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;
    // Runs the query again, in the new order, on the database of the last reload.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text of a cell as the view shows it (the number masked as the filter says).
    QString text(const Row &row, CallColumn column) const;

private:
    void readChunk(int count, QVector<Row> &out);
    bool openNext();
    bool nextRow(Row &row);
    bool readPage();
    Row rowOf(const QSqlQuery &q);
    void fail(const QSqlError &error);

    const CallViewQuery &m_query;
    CallFilter m_filter;
    CallColumn m_sortColumn = CallColumn::DateTime;
    bool m_descending = false;
    std::array<QString, CallColumnCount> m_headings;
    QString m_noDate;

    QSqlDatabase m_db;
    std::optional<QSqlQuery> m_cursor;
    // Read a page at a time where the dialect asks for it: the query, the
    // rows of its last page and how far they are read.
    bool m_paged = false;
    std::optional<CallRowsPart> m_current;
    QVariantList m_after; // the keys of the last row read (keyed pages)
    QVector<Row> m_page;
    int m_pageAt = 0;
    qint64 m_offset = 0;
    int m_pageSize = ChunkSize;
    bool m_pageFull = false;
    QList<CallRowsPart> m_pending; // read after the cursor, in order
    bool m_atEnd = true;
    QVector<Row> m_rows;
    QStringList m_devices;
    QString m_error;
    bool m_timedOut = false;
};
