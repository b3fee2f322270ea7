#include "archive/callkeys.h"

#include "archive/archivedialect.h"
#include "archive/archivetransaction.h"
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
    const CallCategories &categories, QString *error, const RewriteSteps &steps)
{
    const CallKeys wanted = of(categories);
    if (const std::optional<CallKeys> stored = read(db); stored && *stored == wanted)
        return true;
    // While the calls are keyed again the table carries a mark no number
    // starts with: every reader sees keys that are not its own and works the
    // category out from the number; an import keys its calls by the new table.
    QMap<QString, int> marked = wanted.table();
    marked.insert(RewriteSteps::mark(), -1);
    const CallKeys rekeying(marked);
    // Each step in a write of its own under the exclusive lock: an import
    // waits for one step at most, never for the whole archive.
    const auto begin = [&](ArchiveTransaction &t) {
        return t.ok() && (dialect.lockKeys.isEmpty() || t.exec(dialect.lockKeys));
    };
    // A step goes on only while the table is the one this keying wrote.
    const auto ours = [&](ArchiveTransaction &t) {
        if (!begin(t))
            return t.failed(error);
        if (const std::optional<CallKeys> stored = read(db); stored && *stored == rekeying)
            return true;
        if (error)
            *error = RewriteSteps::overtaken();
        return false;
    };
    qint64 lastId = 0;
    {
        ArchiveTransaction t(db);
        if (!begin(t))
            return t.failed(error);
        // Another viewer may have done it while this one waited.
        if (const std::optional<CallKeys> stored = read(db); stored && *stored == wanted)
            return t.commit() || t.failed(error);
        t.exec(QStringLiteral("DELETE FROM call_categories"));
        for (auto it = marked.constBegin(); it != marked.constEnd(); ++it)
            t.exec(QStringLiteral("INSERT INTO call_categories(prefix, category) VALUES (?, ?)"),
                { it.key().isEmpty() ? QStringLiteral("") : it.key(), it.value() }); // '', not NULL
        // Calls added after this step are keyed by the new table already.
        const std::optional<QVariantList> last
            = t.column(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM records"));
        if (!last || !t.commit())
            return t.failed(error);
        lastId = last->value(0).toLongLong();
    }
    // Only the calls whose category changes are written.
    const SqlPart key = categories.sqlIndex(QStringLiteral("digits"));
    SqlPart update { QStringLiteral("UPDATE records SET category = "), {} };
    update += key;
    update += QStringLiteral(" WHERE id > ? AND id <= ? AND user_no IS NOT NULL AND (category IS "
                             "NULL OR category <> ");
    update += key;
    update += QStringLiteral(")");
    const qint64 step = std::max<qint64>(1, steps.size);
    for (qint64 from = 0; from < lastId; from += step) {
        if (from > 0 && steps.after)
            steps.after();
        ArchiveTransaction t(db);
        if (!ours(t))
            return false;
        QVariantList binds = update.binds;
        binds.insert(key.binds.size(), from);
        binds.insert(key.binds.size() + 1, std::min(from + step, lastId));
        if (!t.exec(update.sql, binds) || !t.commit())
            return t.failed(error);
    }
    if (steps.after)
        steps.after();
    ArchiveTransaction t(db);
    if (!ours(t))
        return false;
    if (!t.exec(QStringLiteral("DELETE FROM call_categories WHERE prefix = ?"),
            { RewriteSteps::mark() })
        || !t.commit())
        return t.failed(error);
    return true;
}
