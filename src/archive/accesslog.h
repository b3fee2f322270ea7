#pragma once

#include "archive/accessdetails.h"
#include "archive/archiveconnection.h"
#include "archive/archiveerror.h"
#include "lang/extratexts.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

class QSqlError;
struct ArchiveDialect;

// One line of the archive's access log: who did what to the calls or the
// device, from which PC and program. The details never hold a dialled number:
// a filter by number is kept as set, without its digits.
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
    QString user; // the operating-system user, from the account database
    QString login; // on a server: the login the server knew (set by the server)
    QString host;
    QString program; // "window" or "vocardctl"
    Action action = Action::Other;
    QString actionName; // as stored
    // As stored: the data of AccessDetails::stored(), or an earlier version's
    // free text; AccessText shows either to the reader.
    QString details;
};

// The access log, append-only: no program changes or deletes its lines (on
// SQLite triggers refuse it; on a server the roles may only add to it, see
// ArchiveRoles). It is tamper-evident: each line keeps a hash of itself and of
// the line before it, so verify() finds the first line changed, removed or
// put in out of order. On a server the server sets a line's time, login and
// hash, whatever the client sends.
//
// Anything that has the archive open logs with one call:
//     if (!AccessLog::append(archive, AccessEntry::Action::PolicyChanged,
//             AccessDetails(AccessDetails::Kind::PolicyCleared)))
//         ... archive.lastError() says why ...
// Whether an action goes on without its line is the caller's choice; the rule
// the programs follow: whatever shows or exports full numbers or calls does not
// (the line first, then the action), and a change of the archive is logged in
// its own transaction (the stores do that for the changes they make); a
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
bool append(ArchiveSession archive, AccessEntry::Action action, const AccessDetails &details);
// Adds a line as given (its time and origin; id is ignored).
bool append(ArchiveSession archive, const AccessEntry &entry);
// A line of now, from origin().
AccessEntry entryNow(AccessEntry::Action action, const AccessDetails &details);

// Adds a line on db inside the caller's write (on SQLite it holds the write
// lock, so the line before is the last one): the one way lines are written.
bool insert(QSqlDatabase db, const ArchiveDialect &dialect, const AccessEntry &entry,
    QSqlError *error = nullptr);

// A line's hash: of the one before (32 zero bytes for the first) and of the
// line's own fields as stored.
QByteArray chainHash(const QByteArray &previous, qint64 id, const QString &loggedAt,
    const QString &user, const QString &host, const QString &program, const QString &action,
    const QString &details, const QString &login);

struct Verification {
    qint64 lines = 0;
    // Lines from before the log was chained (an archive of an older version),
    // all before the first chained one.
    qint64 unchained = 0;
    // The first line whose hash does not follow: it was changed, or a line
    // before it was removed or put in.
    std::optional<AccessEntry> broken;
};
std::optional<Verification> verify(QSqlDatabase db, QSqlError *error = nullptr);

// The lines logged from `from` to `to` (both inclusive, either open), oldest
// first; nothing on a database error.
std::optional<QList<AccessEntry>> read(ArchiveSession archive,
    const std::optional<QDateTime> &from = std::nullopt,
    const std::optional<QDateTime> &to = std::nullopt);

} // namespace AccessLog
