/*
 * Exports the archive's access log to a CSV file, or checks the chain that links its lines.
 * auditLog() is the entry to both: with --verify it hands over to verifyLog(), otherwise it reads
 * the period, writes the file and then adds a line about the export to the same log. Both paths
 * open the archive with the same options and pass readsLog() before they read an entry.
 * archiveAuditAction() describes the options and checks that the number of arguments suits the
 * chosen mode.
 */
#include "archive/archiveroles.h"
#include "archive/callarchive.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"
#include "viewer/csvwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

namespace {

// Whether every line of the access log follows from the one before it.
// Refused, and said so, for a login that may not read the access log.
bool readsLog(CallArchive &archive)
{
    // The refusal is reported here, so callers just return ArchiveFailed without a message of
    // their own.
    if (ArchiveRoles::rightsOf(archive).readLog)
        return true;
    CtlConsole::error(CtlConsole::text(CtlKey::CtlNonLeggeRegistro).arg(archive.displayName()));
    return false;
}

// Keeps two failures apart: a log that cannot be opened or read gives ArchiveFailed, while one
// that was read but whose chain does not hold gives LogAltered.
CtlExit verifyLog(CtlRun &run)
{
    CallArchive::Options options;
    options.texts = run.session.texts();
    options.readOnlyIfUnwritable = true;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    if (!readsLog(archive))
        return CtlExit::ArchiveFailed;
    // verify() works on the database directly and reports through this object, so the message
    // below takes its text from here and not from archive.lastError().
    QSqlError error;
    const std::optional<AccessLog::Verification> v = AccessLog::verify(archive.database(), &error);
    if (!v) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlArchivioIlleggibile)
                              .arg(archive.displayName(), error.text()));
        return CtlExit::ArchiveFailed;
    }
    // Set only when a line fails the check; the message names that entry by id, time and action so
    // that it can be looked up.
    if (v->broken) {
        const AccessEntry &e = *v->broken;
        CtlConsole::error(
            CtlConsole::text(CtlKey::CtlRegistroAlterato)
                .arg(archive.displayName())
                .arg(e.id)
                .arg(e.at.toString(Qt::ISODate), AccessText::action(e, run.session.texts())));
        return CtlExit::LogAltered;
    }
    CtlConsole::output(
        CtlConsole::text(CtlKey::CtlRegistroIntegro).arg(archive.displayName()).arg(v->lines));
    // Unchained lines are counted in a second message but do not change the exit code.
    if (v->unchained > 0)
        CtlConsole::output(CtlConsole::text(CtlKey::CtlRegistroNonConcatenate).arg(v->unchained));
    return CtlExit::Success;
}

// The access log of a period to a UTF-8 CSV file; itself noted in the log,
// where the login may add to it.
CtlExit auditLog(CtlRun &run)
{
    // Decided before the filter is read, so --from and --to have no effect on a verification.
    if (run.parser.isSet(QStringLiteral("verify")))
        return verifyLog(run);
    CallFilter period;
    if (const CtlExit bad = readCallFilter(run, period); bad != CtlExit::Success)
        return bad;
    CallArchive::Options options;
    options.texts = run.session.texts();
    // Noting the export needs write access, but a login without it can still export: the append at
    // the end then fails with a message only.
    options.readOnlyIfUnwritable = true;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    if (!readsLog(archive))
        return CtlExit::ArchiveFailed;
    // --to names a minute (or a day): the lines of its last second too.
    const std::optional<QDateTime> to
        = period.to ? std::optional<QDateTime>(period.to->addSecs(59)) : std::nullopt;
    // With --to at 10:30 the range ends at 10:30:59; a missing --from or --to leaves that end
    // open.
    const std::optional<QList<AccessEntry>> lines = AccessLog::read(archive, period.from, to);
    if (!lines)
        return archiveFailed(archive.lastError());
    // Made absolute so that the messages and the log entry name the same file whatever folder the
    // command was started in.
    const QString out = QFileInfo(run.arguments.at(1)).absoluteFilePath();
    QString why;
    // Written before the log is touched, so a file that could not be written leaves no entry
    // claiming an export.
    if (!AuditCsv::write(*lines, out, run.session.texts(), &why)) {
        CtlConsole::error(
            CtlConsole::text(CtlKey::CtlFileNonScritto).arg(QDir::toNativeSeparators(out), why));
        return CtlExit::FileError;
    }
    const QJsonObject when = period.logValues();
    AccessDetails details(AccessDetails::Kind::LogExported);
    // Copies only the ends that were given; an export of the whole log is noted with neither.
    for (const QLatin1String end : { QLatin1String("from"), QLatin1String("to") })
        if (when.contains(end))
            details.set(end, when.value(end));
    // A failure here is reported but does not fail the run, since the file is already in place.
    // The alerts listing differs: there full numbers are withheld when the log entry cannot be
    // made.
    if (!AccessLog::append(archive, AccessEntry::Action::AuditExport,
            details.set(QLatin1String("file"), QDir::toNativeSeparators(out))))
        CtlConsole::error(
            CtlConsole::text(CtlKey::CtlRegistroNonAnnotato).arg(archive.lastError().message));
    CtlConsole::error(CtlConsole::text(CtlKey::CtlRigheRegistro)
                          .arg(lines->size())
                          .arg(archive.displayName(), QDir::toNativeSeparators(out)));
    return CtlExit::Success;
}

} // namespace

// The access log: written out, or checked line by line.
CtlAction archiveAuditAction()
{
    CtlAction a;
    a.name = QStringLiteral("audit");
    a.synopsis = QStringLiteral("OUT.csv [--verify]");
    a.description = QStringLiteral(
        "Writes the archive's access log (who showed full numbers, exported, printed,\n"
        "uploaded rights, cleared the register, set the clock, changed categories or the\n"
        "policy, removed a batch) to OUT.csv, all of it or --from to --to; --verify\n"
        "checks instead that no line was changed, removed or put in.");
    a.options = {
        { QStringLiteral("from"),
            QStringLiteral("The lines from this date (YYYY-MM-DD or YYYY-MM-DDThh:mm) on."),
            QStringLiteral("DATE") },
        { QStringLiteral("to"),
            QStringLiteral("The lines up to this date (a date alone: to its end)."),
            QStringLiteral("DATE") },
        { QStringLiteral("verify"),
            QStringLiteral("Checks that every line of the access log follows from the one\n"
                           "before it (exit code 11 names the first that does not).") },
    };
    // Argument 0 is the action's name, so an export has two arguments and a verification one.
    a.check = [](CtlRun &run) {
        const QString action = run.arguments.at(0);
        // Returns without reading the filter, because the verification does not use a period.
        if (run.parser.isSet(QStringLiteral("verify")))
            return run.arguments.size() == 1
                ? CtlExit::Success
                : badArguments(CtlConsole::text(CtlKey::CtlArchSenzaFile)
                                   .arg(QStringLiteral("audit --verify")));
        if (run.arguments.size() != 2)
            return badArguments(CtlConsole::text(CtlKey::CtlArchFile).arg(action));
        // Read only to refuse a bad period before any work starts; the result is dropped and
        // auditLog() reads it again.
        CallFilter filter;
        return readCallFilter(run, filter);
    };
    a.run = auditLog;
    return a;
}
