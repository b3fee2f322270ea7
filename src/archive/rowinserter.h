#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>

struct ArchiveDialect;

// Adds many rows to one table in few statements. On SQLite a multi-row VALUES
// of the dialect's rows per insert; on a server one INSERT ... SELECT FROM
// unnest() per large batch, each column bound as a single array value, which
// the server takes in far faster than the same rows as separate values. Rows
// go in in the order added (their ids follow it).
class RowInserter {
public:
    struct Column {
        QString name;
        QString serverType; // "bigint", "integer", "smallint", "text" or "bytea"
    };

    // table, the columns and tail (e.g. an ON CONFLICT clause) are the
    // archive's own text, never outside input.
    RowInserter(QSqlDatabase db, const ArchiveDialect &dialect, const QString &table,
        const QList<Column> &columns, const QString &tail = QString());

    // One row, a value for each column in order; may write the rows held.
    bool add(std::initializer_list<QVariant> row);
    // Writes the rows still held.
    bool finish();

    const QSqlError &error() const { return m_error; }
    // Rows a server batch holds before it is written.
    static constexpr int ServerBatch = 20000;

private:
    QString columnList() const;
    bool writeHeld();
    bool fail(const QSqlQuery &q);

    QSqlDatabase m_db;
    bool m_server;
    QString m_table;
    QList<Column> m_columns;
    QString m_tail;
    int m_perStatement;
    int m_held = 0;
    QSqlError m_error;
    QSqlQuery m_full; // SQLite: the statement of a full chunk
    // Server: each column's array literal so far, without its braces.
    QList<QString> m_arrays;
};
