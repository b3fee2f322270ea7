#pragma once

#include <QString>
#include <QStringList>

struct ArchiveSession;

// Who may do what with an archive on a PostgreSQL server, enforced by the
// server itself through three group roles the archive's owner creates (vocardctl
// archive roles --apply) and grants to the logins of the staff:
//
//   DB_operator  downloads, imports, uploads, edits categories and the policy;
//                reads everything, the access log too;
//   DB_viewer    reads the calls only through the view records_masked, whose
//                numbers lack their hidden digits; changes nothing but adds
//                its lines to the access log;
//   DB_auditor   reads the counts per day (call_days) and the access log only.
//
// DB is the database's name in lower case, every character other than a
// letter, a digit or "_" turned to "_" (a server holds the archives of
// several databases, each with roles of its own). No role may change or
// delete a line of the access log. A SQLite archive has no roles: whoever can
// read the file reads everything.
namespace ArchiveRoles {

struct Names {
    QString operatorRole;
    QString viewer;
    QString auditor;
};
Names names(const QString &database);

// The statements that create the roles (where missing) and grant them what
// they may do, the masked view with them; run again they bring an archive's
// grants up to date. The view hides what the archive's policy says.
QStringList statements(const QString &database);

// What the login of an open archive may do, as the server says; everything on
// SQLite.
struct Rights {
    bool readCalls = true; // the calls, one way or the other
    bool fullNumbers = true; // the whole digits (else only records_masked)
    bool readCounts = true; // the counts per day
    bool readLog = true;
    bool writeLog = true;
    bool changeCategories = true; // and the policy
    bool importCalls = true; // downloads, imports and uploads

    // The source the viewer reads calls from: "records", or "records_masked"
    // for a login that may not see the whole digits.
    QString callSource() const
    {
        return fullNumbers ? QStringLiteral("records") : QStringLiteral("records_masked");
    }
    // "operator", "viewer", "auditor" for what the rights amount to, "" for
    // a login with less than an auditor's.
    QString kind() const;
};
Rights rightsOf(ArchiveSession archive);

} // namespace ArchiveRoles
