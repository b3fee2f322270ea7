#pragma once

#include "archive/archiveerror.h"

#include <QString>

class ExtraTexts;

class CallArchive;
struct ArchiveSession;

// Copies one archive into another (a branch's SQLite file to the shared server,
// or back): every series of records of every device, every rights set and the
// entry names. What the target holds already is recognised and not added again,
// so a copy may be repeated or cut short and run again.
struct ArchiveCopy {
    struct Result {
        bool complete = false;
        ArchiveError error;
        int devices = 0;
        qint64 recordsReceived = 0; // records read from the source
        qint64 recordsAdded = 0;
        qint64 callsAdded = 0;
        int rightsSetsAdded = 0;

        QString summary(const ExtraTexts &texts) const;
    };

    // Each series goes in as one transaction of the target; a failure stops the
    // copy and leaves in the target what was copied before it.
    static Result copy(ArchiveSession from, CallArchive &to);
};
