#pragma once

#include "archive/archivedialect.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class CallCategories;

// The category number of every call, kept in records.category, so the viewer
// sorts and filters by category through an index instead of working out the
// category of every call. The archive keeps the keys by the table in
// call_categories (prefix -> number, "" for every other number); the viewer
// keeps that table equal to its categories and keys every call again when it
// changes. An import keys its calls by the table as it finds it.
class CallKeys {
public:
    CallKeys() = default;
    explicit CallKeys(const QMap<QString, int> &table);
    // The keys of these categories: each rule's prefix and the "other" number.
    static CallKeys of(const CallCategories &categories);
    // The table the archive's calls are keyed by; none on an error (an
    // archive of a version without keys) and *error says why.
    static std::optional<CallKeys> read(QSqlDatabase db, QSqlError *error = nullptr);

    // Whether the archive's calls are keyed by these categories.
    static bool current(QSqlDatabase db, const CallCategories &categories);
    // Keys every call by these categories unless they are keyed so already, a
    // step of calls at a time, so an import waits for one step at most; the
    // calls count as keyed only once every step is done. False (and
    // *error) when the database refuses, e.g. an archive opened for reading
    // only, or another program changes the keys meanwhile.
    static bool keep(QSqlDatabase db, const ArchiveDialect &dialect,
        const CallCategories &categories, QString *error = nullptr, const RewriteSteps &steps = {});

    bool isEmpty() const { return m_table.isEmpty(); }
    const QMap<QString, int> &table() const { return m_table; }
    // The key of a call to digits: the number of its longest prefix; null
    // while the archive keeps no keys.
    QVariant keyOf(const QString &digits) const;

    bool operator==(const CallKeys &o) const { return m_table == o.m_table; }
    bool operator!=(const CallKeys &o) const { return !(*this == o); }

private:
    QMap<QString, int> m_table;
    QList<QPair<QString, int>> m_longestFirst;
};
