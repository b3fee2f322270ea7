/*
 * Prints or runs the SQL that makes the PostgreSQL group roles of an archive. The archive is
 * opened first even for printing, because the statements depend on the name of the connected
 * database, which the server is asked for. With --apply the same statements run in one
 * transaction. An archive on another engine is refused.
 */
#include "archive/archiveroles.h"
#include "archive/archivetransaction.h"
#include "archive/callarchive.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The server's roles for the archive: the SQL printed, or run as the owner.
CtlExit archiveRoles(CtlRun &run)
{
    const bool apply = run.parser.isSet(QStringLiteral("apply"));
    CallArchive::Options options;
    options.texts = run.session.texts();
    // Printing changes nothing on the server, so only --apply opens the archive for writing.
    options.readOnly = !apply;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    // The engine is asked once the archive is open and before any SQL that only PostgreSQL
    // understands.
    if (archive.dialect().engine != ArchiveDialect::Engine::Postgres) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlRuoliSqlite).arg(archive.displayName()));
        return CtlExit::BadArguments;
    }
    QSqlQuery q(archive.database());
    // A query that runs but gives no row counts as a failure too, as there would be no name to
    // build the roles from.
    if (!q.exec(QStringLiteral("SELECT current_database()")) || !q.next()) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlArchivioIlleggibile)
                              .arg(archive.displayName(), q.lastError().text()));
        return CtlExit::ArchiveFailed;
    }
    const QString database = q.value(0).toString();
    const QStringList statements = ArchiveRoles::statements(database);
    if (!apply) {
        // The join puts semicolons only between statements, so the last one gets its own: A and B
        // become "A;", a new line and "B;".
        CtlConsole::output(statements.join(QStringLiteral(";\n")) + QLatin1Char(';'));
        return CtlExit::Success;
    }
    ArchiveTransaction write(archive.database());
    // The results of the single statements are not looked at here; success is judged once, by
    // commit(), and the reason for a failure is taken from sqlError().
    for (const QString &statement : statements)
        write.exec(statement);
    if (!write.commit()) {
        // A right the login lacks: owning the tables, or making roles.
        const bool right = write.sqlError().nativeErrorCode() == QLatin1String("42501");
        // The exit is the same for both texts; only the wording tells a missing right from other
        // failures.
        CtlConsole::error(
            CtlConsole::text(right ? CtlKey::CtlRuoliSenzaDiritto : CtlKey::CtlRuoliNonCreati)
                .arg(write.sqlError().databaseText().trimmed()));
        return CtlExit::ArchiveFailed;
    }
    const ArchiveRoles::Names n = ArchiveRoles::names(database);
    CtlConsole::error(CtlConsole::text(CtlKey::CtlRuoliCreati)
                          .arg(n.operatorRole, n.viewer, n.auditor, archive.displayName()));
    return CtlExit::Success;
}

} // namespace

CtlAction archiveRolesAction()
{
    CtlAction a;
    a.name = QStringLiteral("roles");
    a.synopsis = QStringLiteral("--print-sql|--apply");
    a.description = QStringLiteral(
        "On a PostgreSQL archive, --print-sql prints and --apply runs (as the owner of\n"
        "the archive's tables) the SQL that makes the group roles DB_operator, DB_viewer\n"
        "and DB_auditor (DB: the database's name) with their rights.");
    a.options = {
        { QStringLiteral("print-sql"),
            QStringLiteral("Prints the SQL that makes the server's roles.") },
        { QStringLiteral("apply"),
            QStringLiteral("Runs that SQL on the server, as the archive's owner.") },
    };
    a.check = [](CtlRun &run) {
        if (run.arguments.size() != 1)
            return badArguments(
                CtlConsole::text(CtlKey::CtlArchSenzaFile).arg(run.arguments.at(0)));
        // Equal means both or neither, and both cases are refused. So archiveRoles() needs to look
        // at --apply alone: when it is not set, --print-sql is.
        if (run.parser.isSet(QStringLiteral("print-sql"))
            == run.parser.isSet(QStringLiteral("apply")))
            return badArguments(CtlConsole::text(CtlKey::CtlRuoliOpzioni));
        return CtlExit::Success;
    };
    a.run = archiveRoles;
    return a;
}
