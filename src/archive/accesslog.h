#pragma once

#include "archive/archiveerror.h"
#include "lang/extratexts.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class CallArchive;

// One line of the archive's access log: who did what to the calls or the
// device, from which PC and program. The details never hold a dialled number:
// a filter by number is written as "number filter set", without its digits.
struct AccessEntry {
    // Stored by name (AccessLog::actionName), so a line written by a later
    // version with an action this one does not know is still shown.
    enum class Action {
        FullNumbers, // the window showed the whole digits
        CsvExport,
        PdfReport,
        Print,
        RightsUpload,
        RegisterClear,
        ClockSet,
        RetentionRun, // details: what it changed
        CategoriesChanged,
        PolicyChanged,
        BatchRemoved,
        AuditExport, // the log itself written to a file
        AlertsAcknowledged,
        ArchiveCopied, // every call and its whole number copied into another archive
        Other, // a name this version does not know
    };

    qint64 id = 0;
    QDateTime at; // UTC
    QString user; // the operating-system user
    QString host;
    QString program; // "window" or "vocardctl"
    Action action = Action::Other;
    QString actionName; // as stored
    QString details;
};

// The access log, append-only: no program changes or deletes its lines (on
// SQLite triggers refuse it; on a server the roles may only add to it, see
// ArchiveRoles).
//
// Anything that has the archive open logs with one call:
//     if (!AccessLog::append(archive, AccessEntry::Action::PolicyChanged, details))
//         ... archive.lastError() says why ...
// Whether an action goes on without its line is the caller's choice; the rule
// the programs follow: whatever shows or exports full numbers or calls does not
// (the line first, then the action), and a change of the archive is logged in
// its own transaction (CallArchive does that for the changes it makes); a
// device action, already done, is logged after it and only warns when the line
// cannot be written.
namespace AccessLog {

QString actionName(AccessEntry::Action action);
AccessEntry::Action actionOf(const QString &name);

// Who writes the lines of this process: the operating-system user, the host
// and the program. The program is "vocardctl" in vocardctl and "window"
// otherwise, unless set.
struct Origin {
    QString user;
    QString host;
    QString program;
};
Origin origin();
void setProgram(const QString &program);

// Adds a line now, from origin(). False (archive.lastError() says why) when
// the archive is not open, is open for reading only, or refuses the line.
bool append(CallArchive &archive, AccessEntry::Action action, const QString &details);
// Adds a line as given (its time and origin; id is ignored).
bool append(CallArchive &archive, const AccessEntry &entry);
// Opens the archive at location for one line (a device action of a program
// that keeps no archive open); an error that is not isError() means written.
// The error is told in the language of the texts.
ArchiveError append(const QString &location, AccessEntry::Action action, const QString &details,
    const ExtraTexts &texts = ExtraTexts());

// The lines logged from `from` to `to` (both inclusive, either open), oldest
// first; nothing on a database error.
std::optional<QList<AccessEntry>> read(CallArchive &archive,
    const std::optional<QDateTime> &from = std::nullopt,
    const std::optional<QDateTime> &to = std::nullopt);

} // namespace AccessLog
