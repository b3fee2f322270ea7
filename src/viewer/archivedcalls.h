#pragma once

#include "archive/archivedcall.h"
#include "viewer/callfilter.h"

#include <QList>
#include <QPair>
#include <functional>
#include <optional>

class CallArchive;

// The calls of an archive as a filter takes them, read through the viewer's
// one query builder: for the checks of what an archive holds.
namespace ArchivedCalls {

// Number of calls (empty records are no calls); -1 on a database error.
qint64 count(CallArchive &archive, const CallFilter &filter = {});
// Calls per user number, by user number, counted by the database.
std::optional<QList<QPair<int, qint64>>> perUser(
    CallArchive &archive, const CallFilter &filter = {});
// Every call the filter takes, oldest archived first; the visitor returns
// false to stop. False (and *error) on a database error.
bool forEach(CallArchive &archive, const CallFilter &filter,
    const std::function<bool(const ArchivedCall &)> &visit, QString *error = nullptr);

} // namespace ArchivedCalls
