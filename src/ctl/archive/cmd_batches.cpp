/*
 * Prints the archive's batches as tab-separated lines under a heading, one line for a batch.
 * Control goes from the check, which turns away extra arguments, to archiveBatches, which makes
 * the data folder, opens the archive, reads the list and joins it into a single output. A failed
 * open and a failed read both end in archiveFailed with the archive's last error.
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

// The downloads and imports the archive took.
CtlExit archiveBatches(CtlRun &run)
{
    run.session.paths().makeDataDir();
    CallArchive::Options options = run.session.archiveOptions();
    // A list is a read: an archive that cannot be written here is read as it is.
    options.readOnlyIfUnwritable = true;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    // An empty optional is a failed read; an empty list is a good one and prints the heading
    // alone.
    const std::optional<QList<CallArchive::Batch>> all = archive.batches();
    if (!all)
        return archiveFailed(archive.lastError());
    QStringList lines { QStringLiteral("id\tarchived\tdevice\tkind\tcalls added\tframes "
                                       "refused\tfile") };
    // The id fills %1, the three texts fill %2 to %4 in one pass, and the counts fill %5 and %6.
    // The source goes in last, so a percent sign in a file name is not taken for a place still to
    // fill.
    for (const CallArchive::Batch &b : *all)
        lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7")
                     .arg(b.id)
                     .arg(b.archivedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                         ArchiveLimits::shown(b.device),
                         b.import ? QStringLiteral("import") : QStringLiteral("download"))
                     .arg(b.callsAdded)
                     .arg(b.framesSkipped)
                     .arg(b.source);
    CtlConsole::output(lines.join(QLatin1Char('\n')));
    return CtlExit::Success;
}

} // namespace

CtlAction archiveBatchesAction()
{
    CtlAction a;
    a.name = QStringLiteral("batches");
    a.description = QStringLiteral("Lists every download and import the archive took.");
    a.check = [](CtlRun &run) {
        return run.arguments.size() == 1
            ? CtlExit::Success
            : badArguments(CtlConsole::text(CtlKey::CtlArchSenzaFile).arg(run.arguments.at(0)));
    };
    a.run = archiveBatches;
    return a;
}
