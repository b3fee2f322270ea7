#pragma once

#include "archive/archivedcall.h"
#include "archive/archivestore.h"

#include <functional>

// The calls read one by one (the viewer reads them by a filter).
class CallReader : public ArchiveStore {
public:
    using ArchiveStore::ArchiveStore;

    // Number of calls (empty records are no calls); -1 on error.
    qint64 callCount();
    // Every call, oldest archived first; the visitor returns false to stop.
    // False on a database error.
    bool forEachCall(const std::function<bool(const ArchivedCall &)> &visit);
    // The call of a row read with the columns id, device name, user_no,
    // digits, call_year, called_at, raw.
    static ArchivedCall callOf(const QSqlQuery &row);
};
