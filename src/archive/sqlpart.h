#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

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

// A piece of SQL and the values bound to its "?" placeholders, in order, so
// pieces can be put together without a value ever becoming SQL text.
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
};
