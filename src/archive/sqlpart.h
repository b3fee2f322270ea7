#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// A NULL of the column's type, to bind.
template<typename T> QVariant sqlNull()
{
    return QVariant(QMetaType::fromType<T>());
}

// "?, ?, ?" for n values.
inline QString placeholders(int n)
{
    QString marks;
    for (int i = 0; i < n; ++i)
        marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return marks;
}

// "(?, ?), (?, ?)" for the rows of a multi-row VALUES, perRow values each.
inline QString valueRows(int rows, int perRow)
{
    const QString one = QLatin1Char('(') + placeholders(perRow) + QLatin1Char(')');
    QString out;
    for (int r = 0; r < rows; ++r)
        out += r ? QStringLiteral(", ") + one : one;
    return out;
}

// A statement, or a piece of one, and the values bound to its "?"
// placeholders, in order, so pieces can be put together without a value ever
// becoming SQL text. The one way the archive runs a statement it does not
// run many times over (those keep their QSqlQuery prepared).
struct SqlPart {
    QString sql;
    QVariantList binds;

    SqlPart &operator+=(const SqlPart &o)
    {
        sql += o.sql;
        binds += o.binds;
        return *this;
    }
    SqlPart &operator+=(const QString &text)
    {
        sql += text;
        return *this;
    }

    // Prepares the statement on q and binds every value; false when the
    // database refuses the statement.
    bool prepare(QSqlQuery &q) const
    {
        if (!q.prepare(sql))
            return false;
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds.at(i));
        return true;
    }

    // Runs it on q. One without values runs as it is: a server cannot
    // prepare some statements (COMMIT, locks taken by a function).
    bool run(QSqlQuery &q) const
    {
        if (binds.isEmpty())
            return q.exec(sql);
        return prepare(q) && q.exec();
    }
};
