#pragma once

#include "archive/archivedialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The calls counted per day, device, user and the category prefix their number
// starts with (the longest in call_prefixes, "" for none), so the totals of a
// period read a few rows per day instead of every call. The archive adds to it
// in the transaction that adds the calls; the viewer keeps call_prefixes equal
// to the prefixes of its categories.
namespace CallSummary {

// The counts of the calls of one import, added up as they go into the archive
// and then added to call_days in the same transaction: no second read of them.
class DayCounts {
public:
    // prefixes: those the counts are kept by (see prefixes()).
    explicit DayCounts(QStringList prefixes);
    // calledAt: the packed time, null without a real date.
    void add(const QVariant &calledAt, int user, const QString &digits);
    // The same for a call taken out of the archive (its batch removed).
    void remove(const QVariant &calledAt, int user, const QString &digits);
    // Adds them to the counts of the device, as many rows a statement as the
    // database takes well (rowsPerStatement is no longer looked at); false
    // (and *error) when the database refuses. table: one of the same columns
    // (reduced_days, the counts of calls retention deleted).
    bool write(QSqlDatabase db, qint64 device, int rowsPerStatement, QSqlError *error,
        const QString &table = QStringLiteral("call_days")) const;
    bool isEmpty() const { return m_counts.isEmpty(); }

private:
    QStringList m_longestFirst;
    // By day, user and lead (its place in m_longestFirst, -1 for none), packed
    // in one number: a million calls go by in one import.
    QHash<qint64, qint64> m_counts;
    qint64 keyOf(const QVariant &calledAt, int user, const QString &digits) const;
};

// The prefixes the counts are kept by; none (and *error) when they cannot be read.
std::optional<QStringList> prefixes(QSqlDatabase db, QSqlError *error = nullptr);
// Whether the counts are kept by exactly these prefixes, in any order.
bool keptBy(QSqlDatabase db, const QStringList &wanted);

// Counts everything again by these prefixes unless it is kept by them already,
// a device at a time, so an import waits for its own device's counts at most;
// the counts are taken as kept by them only once every device is done. False
// (and *error) when the database refuses, e.g. an archive opened for reading
// only, or another program changes the prefixes meanwhile.
bool keepBy(QSqlDatabase db, const ArchiveDialect &dialect, const QStringList &prefixes,
    QString *error = nullptr, const RewriteSteps &steps = {});

} // namespace CallSummary
