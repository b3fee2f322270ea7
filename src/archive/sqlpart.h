#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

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
