/*
 * Takes one batch of calls, from a download or an import, out of the archive by its number. The
 * batch is looked up before anything is asked, so that the confirmation can describe it, and
 * nothing is removed without --yes.
 */
#include "archive/archivelimits.h"
#include "archive/callarchive.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"

namespace {

// The removal of a mistaken download or import.
CtlExit removeBatch(CtlRun &run)
{
    run.session.paths().makeDataDir();
    CallArchive archive(run.session.archiveOptions());
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    const auto id = idOption(QStringLiteral("remove-batch"), run.arguments.at(1));
    if (!id)
        return CtlExit::BadArguments;
    const std::optional<CallArchive::Batch> b = archive.batch(*id);
    // An empty result has two meanings, told apart by lastError(): the archive could not be read,
    // or it holds no batch of this number. Only the second is the operator's mistake and ends in
    // BadArguments.
    if (!b) {
        if (archive.lastError().isError())
            return archiveFailed(archive.lastError());
        CtlConsole::error(
            CtlConsole::text(CtlKey::CtlNessunGruppoArch).arg(archive.displayName()).arg(*id));
        return CtlExit::BadArguments;
    }
    // Built while the batch is still there, because the same words serve the question before the
    // removal and the message after it. The source is added with its comma only when there is one.
    const QString what
        = CtlConsole::text(CtlKey::CtlGruppoDescr)
              .arg(*id)
              .arg(b->import ? CtlConsole::text(CtlKey::CtlUnImport)
                             : CtlConsole::text(CtlKey::CtlUnaAcq),
                  ArchiveLimits::shown(b->device))
              .arg(b->callsAdded)
              .arg(b->source.isEmpty() ? QString() : QStringLiteral(", ") + b->source);
    if (!confirmed(run, CtlConsole::text(CtlKey::CtlTogliGruppo).arg(what)))
        return CtlExit::BadArguments;
    if (!archive.removeBatch(*id))
        return archiveFailed(archive.lastError());
    CtlConsole::error(CtlConsole::text(CtlKey::CtlGruppoTolto).arg(what, archive.displayName()));
    return CtlExit::Success;
}

} // namespace

CtlAction archiveRemoveBatchAction()
{
    CtlAction a;
    a.name = QStringLiteral("remove-batch");
    a.synopsis = QStringLiteral("ID");
    a.description = QStringLiteral(
        "Takes a mistaken download or import out again: its calls and their counts\n"
        "(with --yes).");
    a.options = { { QStringLiteral("yes"), QStringLiteral("Confirms the removal.") } };
    a.check = [](CtlRun &run) {
        // The number follows the action's name, so there are two arguments, and removeBatch()
        // reads index 1 without a test of its own.
        return run.arguments.size() == 2
            ? CtlExit::Success
            : badArguments(CtlConsole::text(CtlKey::CtlNumeroGruppoManca));
    };
    a.run = removeBatch;
    return a;
}
