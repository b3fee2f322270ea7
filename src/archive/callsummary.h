#pragma once

#include "archive/archivedialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// The calls counted per day, device, user and the category prefix their number
// starts with (the longest in call_prefixes, "" for none), so the totals of a
// period read a few rows per day instead of every call. The archive adds to it
// in the transaction that adds the calls; the viewer keeps call_prefixes equal
// to the prefixes of its categories.
namespace CallSummary {

// The tables, filled from the calls already archived (portable SQL).
QStringList schema();

// Adds the calls of one download to the counts, on q's connection; false (and
// q.lastError()) when the database refuses. Its records all come after the
// record afterId, so only the end of the records is read.
bool addDownload(QSqlQuery &q, qint64 downloadId, qint64 afterId);

// The prefixes the counts are kept by.
QStringList prefixes(QSqlDatabase db, bool *ok = nullptr);

// Counts everything again by these prefixes unless it is kept by them already,
// a device at a time, so an import waits for its own device's counts at most;
// the counts are taken as kept by them only once every device is done. False
// (and *error) when the database refuses, e.g. an archive opened for reading
// only, or another program changes the prefixes meanwhile.
bool keepBy(QSqlDatabase db, const ArchiveDialect &dialect, const QStringList &prefixes,
    QString *error = nullptr, const RewriteSteps &steps = {});

} // namespace CallSummary
