#include "archive/rowinserter.h"

#include "archive/archivedialect.h"
#include "archive/sqlpart.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// One element of an array literal: quoted, its quotes and backslashes escaped.
void appendElement(QString &array, const QVariant &value, bool bytes)
{
    if (!array.isEmpty())
        array += QLatin1Char(',');
    if (value.isNull()) {
        array += QLatin1String("NULL");
        return;
    }
    array += QLatin1Char('"');
    if (bytes) {
        // bytea's hex input form; the backslash doubled for the array.
        array += QLatin1String("\\\\x");
        array += QLatin1String(value.toByteArray().toHex());
    } else {
        const QString text = value.toString();
        for (const QChar c : text) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                array += QLatin1Char('\\');
            array += c;
        }
    }
    array += QLatin1Char('"');
}

} // namespace

RowInserter::RowInserter(QSqlDatabase db, const ArchiveDialect &dialect, const QString &table,
    const QList<Column> &columns, const QString &tail)
    : m_db(db)
    , m_server(dialect.engine == ArchiveDialect::Engine::Postgres)
    , m_table(table)
    , m_columns(columns)
    , m_tail(tail)
    , m_perStatement(m_server ? ServerBatch : std::max(1, dialect.rowsPerInsert))
    , m_full(db)
{
    // The table and the columns are named by the code, never by what it
    // reads: plain names, joined into the statement as the schema's are.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    Q_ASSERT(plain.match(m_table).hasMatch());
    for (const Column &c : m_columns)
        Q_ASSERT(plain.match(c.name).hasMatch());
    if (m_server) {
        m_arrays.resize(m_columns.size());
        return;
    }
    // SQLite: the rows are bound into the statement of a full chunk as they
    // come; a last, shorter chunk takes its values from there.
    m_full.prepare(QStringLiteral("INSERT INTO %1(%2) VALUES ").arg(m_table, columnList())
        + valueRows(m_perStatement, int(m_columns.size())) + m_tail);
}

QString RowInserter::columnList() const
{
    QStringList names;
    for (const Column &c : m_columns)
        names << c.name;
    return names.join(QStringLiteral(", "));
}

bool RowInserter::add(std::initializer_list<QVariant> row)
{
    const int perRow = int(m_columns.size());
    int i = 0;
    for (const QVariant &v : row) {
        if (m_server)
            appendElement(m_arrays[i], v, m_columns.at(i).serverType == QLatin1String("bytea"));
        else
            m_full.bindValue(m_held * perRow + i, v);
        ++i;
    }
    ++m_held;
    if (m_held < m_perStatement)
        return true;
    if (m_server)
        return writeHeld();
    m_held = 0;
    return m_full.exec() || fail(m_full);
}

bool RowInserter::finish()
{
    return m_held == 0 || writeHeld();
}

bool RowInserter::writeHeld()
{
    const QString list = columnList();
    QSqlQuery q(m_db);
    if (m_server) {
        QStringList arrays;
        for (const Column &c : m_columns)
            arrays << QStringLiteral("CAST(? AS %1[])").arg(c.serverType);
        // WITH ORDINALITY and ORDER BY: the rows, and the ids they are
        // given, in the order added.
        q.prepare(QStringLiteral("INSERT INTO %1(%2) SELECT %2 FROM unnest(%3) WITH ORDINALITY "
                                 "AS u(%2, row_order) ORDER BY row_order")
                      .arg(m_table, list, arrays.join(QStringLiteral(", ")))
            + m_tail);
        for (int i = 0; i < m_arrays.size(); ++i) {
            q.bindValue(i, QLatin1Char('{') + m_arrays.at(i) + QLatin1Char('}'));
            m_arrays[i].clear();
        }
    } else {
        q.prepare(QStringLiteral("INSERT INTO %1(%2) VALUES ").arg(m_table, list)
            + valueRows(m_held, int(m_columns.size())) + m_tail);
        for (int k = 0; k < m_held * int(m_columns.size()); ++k)
            q.bindValue(k, m_full.boundValue(k));
    }
    m_held = 0;
    return q.exec() || fail(q);
}

bool RowInserter::fail(const QSqlQuery &q)
{
    m_error = q.lastError();
    return false;
}
