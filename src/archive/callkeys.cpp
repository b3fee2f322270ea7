#include "archive/callkeys.h"

#include "archive/archivedialect.h"
#include "archive/callcategories.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

CallKeys::CallKeys(const QMap<QString, int> &table)
    : m_table(table)
{
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        m_longestFirst.append({ it.key(), it.value() });
    std::stable_sort(m_longestFirst.begin(), m_longestFirst.end(),
        [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
}

CallKeys CallKeys::of(const CallCategories &categories)
{
    QMap<QString, int> table;
    // A rule's own prefix finds that rule: no longer one can match it.
    for (const CategoryRule &r : categories.rules())
        table.insert(r.prefix, categories.indexOf(r.prefix));
    table.insert(QString(), categories.otherIndex());
    return CallKeys(table);
}

std::optional<CallKeys> CallKeys::read(QSqlDatabase db, QSqlError *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QMap<QString, int> table;
    if (q.exec(QStringLiteral("SELECT prefix, category FROM call_categories")))
        while (q.next())
            table.insert(q.value(0).toString(), q.value(1).toInt());
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError();
        return std::nullopt;
    }
    return CallKeys(table);
}

QStringList CallKeys::schema(const QString &addColumn)
{
    return {
        addColumn.arg(QStringLiteral("records"), QStringLiteral("category SMALLINT")),
        QStringLiteral("CREATE TABLE IF NOT EXISTS call_categories ("
                       " prefix VARCHAR(255) NOT NULL PRIMARY KEY,"
                       " category INTEGER NOT NULL)"),
    };
}

QVariant CallKeys::keyOf(const QString &digits) const
{
    if (m_longestFirst.isEmpty())
        return QVariant(QMetaType::fromType<int>());
    for (const auto &[prefix, key] : m_longestFirst)
        if (digits.startsWith(prefix))
            return key;
    return QVariant(QMetaType::fromType<int>()); // a table without "": kept by no viewer
}

bool CallKeys::current(QSqlDatabase db, const CallCategories &categories)
{
    const std::optional<CallKeys> stored = read(db);
    return stored && *stored == of(categories);
}

bool CallKeys::keep(QSqlDatabase db, const ArchiveDialect &dialect,
    const CallCategories &categories, QString *error)
{
    const CallKeys wanted = of(categories);
    if (const std::optional<CallKeys> stored = read(db); stored && *stored == wanted)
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
    if (!dialect.lockKeys.isEmpty() && !q.exec(dialect.lockKeys))
        return failed();
    // Another viewer may have done it while this one waited.
    if (const std::optional<CallKeys> stored = read(db); stored && *stored == wanted)
        return q.exec(QStringLiteral("COMMIT")) || failed();
    if (!q.exec(QStringLiteral("DELETE FROM call_categories")))
        return failed();
    for (auto it = wanted.table().constBegin(); it != wanted.table().constEnd(); ++it) {
        q.prepare(QStringLiteral("INSERT INTO call_categories(prefix, category) VALUES (?, ?)"));
        q.addBindValue(it.key().isEmpty() ? QStringLiteral("") : it.key()); // '', not NULL
        q.addBindValue(it.value());
        if (!q.exec())
            return failed();
    }
    // Only the calls whose category changes are written.
    const SqlPart key = categories.sqlIndex(QStringLiteral("digits"));
    SqlPart update { QStringLiteral("UPDATE records SET category = "), {} };
    update += key;
    update += QStringLiteral(" WHERE user_no IS NOT NULL AND (category IS NULL OR category <> ");
    update += key;
    update += QStringLiteral(")");
    if (!update.prepare(q) || !q.exec() || !q.exec(QStringLiteral("COMMIT")))
        return failed();
    return true;
}
