/*
 * Lists the batches held back on this PC, or sends or deletes one of them. The three ways share
 * one PendingArchive, built from the session's archive location, the pending file and the archive
 * options. To send or delete, pendingBatches looks the id up in the list, describes the batch to
 * the user, asks for confirmation and only then acts. The check has already refused --retry
 * together with --drop.
 */
#include "archive/archivelimits.h"
#include "archive/pendingarchive.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"

#include <QDir>

namespace {

// One place works out the path, so the file that is opened and the file named in the messages are
// the same.
QString pendingFilePath(const CtlRun &run)
{
    return QDir(run.session.settingsFolder()).filePath(PendingArchive::pendingFileName());
}

// The batches kept back for an archive that could not take them: listed, or
// one of them sent again or dropped.
CtlExit pendingBatches(CtlRun &run)
{
    const QCommandLineParser &p = run.parser;
    PendingArchive pending(
        run.session.archiveLocation(), pendingFilePath(run), run.session.archiveOptions());
    const QString file = QDir::toNativeSeparators(pendingFilePath(run));
    if (p.isSet(QStringLiteral("retry")) || p.isSet(QStringLiteral("drop"))) {
        // retry alone picks the action from here on; if it is false, --drop was given, because one
        // of the two was set.
        const bool retry = p.isSet(QStringLiteral("retry"));
        const QString option = retry ? QStringLiteral("--retry") : QStringLiteral("--drop");
        // mid(2) cuts the two dashes: the message needs --retry, while the parser knows the option
        // as retry.
        const auto id = idOption(option, p.value(option.mid(2)));
        if (!id)
            return CtlExit::BadArguments;
        const QList<PendingBatch> all = pending.list().value_or(QList<PendingBatch>());
        // found points into all, so that list has to stay alive and unchanged as long as found is
        // used.
        const PendingBatch *found = nullptr;
        for (const PendingBatch &b : all)
            if (b.id == *id)
                found = &b;
        if (!found) {
            CtlConsole::error(CtlConsole::text(CtlKey::CtlNessunGruppoIn).arg(*id).arg(file));
            return CtlExit::FileError;
        }
        // Built before the batch is touched, since it serves both the question and the message
        // after a deletion, when the batch is no longer there to describe.
        const QString what = CtlConsole::text(CtlKey::CtlGruppoTrattenuto)
                                 .arg(*id)
                                 .arg(found->records)
                                 .arg(ArchiveLimits::shown(found->batch.device));
        if (!retry) {
            // A deletion cannot be undone from here, so nothing is dropped until the user
            // confirms.
            if (!confirmed(run, CtlConsole::text(CtlKey::CtlEliminaGruppo).arg(what)))
                return CtlExit::BadArguments;
            QString error;
            if (!pending.drop(*id, &error)) {
                CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(error));
                return CtlExit::FileError;
            }
            CtlConsole::error(CtlConsole::text(CtlKey::CtlGruppoEliminato).arg(what));
            return CtlExit::Success;
        }
        if (!confirmed(run, CtlConsole::text(CtlKey::CtlInviaGruppo).arg(what)))
            return CtlExit::BadArguments;
        // The device name is passed on only if the user gave one. Otherwise an empty string goes
        // in, so that the session's default name is not taken for a choice of the user.
        const PendingArchiveResult r = pending.retry(
            *id, run.session.deviceNameGiven() ? run.session.deviceName() : QString());
        if (!r.complete) { // not tried: another archive's batch, or another program sends
            CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(r.serverError.message));
            return CtlExit::ArchiveFailed;
        }
        CtlConsole::error(r.summary(run.session.texts()));
        // complete is true by now, so keptPending decides: a batch that was tried and is still
        // held back counts as a failure, even though its summary was printed.
        return r.complete && !r.keptPending ? CtlExit::Success : CtlExit::ArchiveFailed;
    }
    QString error;
    // An empty optional means the list could not be read and ends in FileError; an empty list
    // means nothing is held back and is a success.
    const std::optional<QList<PendingBatch>> all = pending.list(&error);
    if (!all) {
        CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(error));
        return CtlExit::FileError;
    }
    if (all->isEmpty()) {
        CtlConsole::output(CtlConsole::text(CtlKey::CtlNessunTrattenuto).arg(file));
        return CtlExit::Success;
    }
    QStringList lines { CtlConsole::text(CtlKey::CtlTrattenutiIn).arg(file) };
    for (const PendingBatch &b : *all) {
        // A batch with no target name on record gets a text for an unknown archive, so the line
        // never shows a gap there.
        const QString kept
            = CtlConsole::text(CtlKey::CtlRigaTrattenuto)
                  .arg(b.records)
                  .arg(ArchiveLimits::shown(b.batch.device),
                      b.targetName.isEmpty() ? CtlConsole::text(CtlKey::CtlArchivioIgnoto)
                                             : b.targetName,
                      b.keptAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        // The three values go in together in one pass, so a percent sign in a device or archive
        // name inside kept is not taken for a place to fill.
        lines << QStringLiteral("%1\t%2\t%3")
                     .arg(QString::number(b.id),
                         CtlConsole::text(
                             b.setAside ? CtlKey::CtlMessoDaParte : CtlKey::CtlInAttesa),
                         kept);
        // A second line under the batch, set in by a tab, gives the cause: reason for a batch set
        // aside, why for one still waiting. Two batches thus make four lines between the heading
        // and the closing note.
        lines << QStringLiteral("\t%1").arg(b.setAside ? b.reason : b.why);
    }
    lines << CtlConsole::text(CtlKey::CtlTrattenutiNota);
    CtlConsole::output(lines.join(QLatin1Char('\n')));
    return CtlExit::Success;
}

} // namespace

// What this PC keeps back for an archive that could not take it.
CtlAction archivePendingAction()
{
    CtlAction a;
    a.name = QStringLiteral("pending");
    a.synopsis = QStringLiteral("[--retry N|--drop N]");
    a.description = QStringLiteral(
        "Lists the batches of records kept back on this PC for an archive that could not\n"
        "take them: waiting (sent with the next download to the archive and device they\n"
        "were meant for) and set aside (the archive refuses them, with the reason);\n"
        "--retry N sends one now, to the archive of --archive, --drop N deletes it\n"
        "(both with --yes).");
    a.options = {
        { QStringLiteral("retry"),
            QStringLiteral("Sends kept-back batch N to the archive now (with --yes)."),
            QStringLiteral("N") },
        { QStringLiteral("drop"),
            QStringLiteral("Deletes kept-back batch N for good (with --yes)."),
            QStringLiteral("N") },
        { QStringLiteral("yes"), QStringLiteral("Confirms --retry or --drop.") },
    };
    a.check = [](CtlRun &run) {
        if (run.arguments.size() != 1)
            return badArguments(
                CtlConsole::text(CtlKey::CtlArchSenzaFile).arg(run.arguments.at(0)));
        // pendingBatches looks at retry first, so without this refusal a run with both options
        // would send the batch and silently ignore --drop.
        if (run.parser.isSet(QStringLiteral("retry")) && run.parser.isSet(QStringLiteral("drop")))
            return badArguments(CtlConsole::text(CtlKey::CtlRetryODrop));
        return CtlExit::Success;
    };
    a.run = pendingBatches;
    return a;
}
