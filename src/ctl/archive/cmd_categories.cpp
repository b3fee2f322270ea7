/*
 * Moves call categories between an archive and a file, in the direction --replace picks. Without
 * it the archive is opened read-only and the rules in force are saved to the file; with it the
 * user confirms first, the archive is opened for writing and the file's categories are imported.
 * The check has already made sure a file was named, which archiveCategories relies on when it
 * takes the second argument.
 */
#include "archive/callarchive.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"

#include <QDir>

namespace {

// The categories every PC of the archive reads: written to a file, or taken
// from one (--replace, with --yes) in place of the archive's.
CtlExit archiveCategories(CtlRun &run)
{
    const QString path = run.arguments.at(1);
    const bool replace = run.parser.isSet(QStringLiteral("replace"));
    // Asked before the archive is opened, so a refusal leaves it untouched.
    if (replace
        && !confirmed(run,
            CtlConsole::text(CtlKey::CtlSostituisciCategorie).arg(QDir::toNativeSeparators(path))))
        return CtlExit::BadArguments;
    CallArchive::Options options = run.session.archiveOptions();
    // Writing the file needs no more than a read of the archive; --replace alone opens it for
    // writing.
    options.readOnly = !replace;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    if (replace) {
        if (!archive.importCategories(path))
            return archiveFailed(archive.lastError());
        CtlConsole::error(CtlConsole::text(CtlKey::CtlCategorieDa)
                              .arg(archive.displayName(), QDir::toNativeSeparators(path)));
        return CtlExit::Success;
    }
    // What the window and the reports use: an archive never given categories
    // shows those a PC would give it.
    const ArchiveViewSetup setup(run, archive);
    QString why;
    // The archive was read by now, so a failure here concerns the file: it ends in FileError with
    // the reason save left in why, not in ArchiveFailed.
    if (!CallCategories::save(path, setup.categories.rules(), &why)) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlCategorieNonScritte)
                              .arg(QDir::toNativeSeparators(path), why));
        return CtlExit::FileError;
    }
    CtlConsole::error(CtlConsole::text(CtlKey::CtlCategorieScritte)
                          .arg(archive.displayName(), QDir::toNativeSeparators(path)));
    return CtlExit::Success;
}

} // namespace

CtlAction archiveCategoriesAction()
{
    CtlAction a;
    a.name = QStringLiteral("categories");
    a.synopsis = QStringLiteral("FILE [--replace]");
    a.description = QStringLiteral(
        "Writes the call categories every PC of the archive uses to FILE (one prefix a\n"
        "line, a TAB, the category); with --replace (and --yes), takes FILE's in their\n"
        "place.");
    a.options = {
        { QStringLiteral("replace"),
            QStringLiteral("Takes FILE's categories in place of the archive's (with --yes).") },
        { QStringLiteral("yes"), QStringLiteral("Confirms --replace.") },
    };
    // The first argument stands ahead of the operands, so a size of 2 means exactly one FILE.
    a.check = [](CtlRun &run) {
        return run.arguments.size() == 2
            ? CtlExit::Success
            : badArguments(CtlConsole::text(CtlKey::CtlArchFile).arg(run.arguments.at(0)));
    };
    a.run = archiveCategories;
    return a;
}
