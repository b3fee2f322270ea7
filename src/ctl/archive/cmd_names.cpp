/*
 * Prints the archive's history of user names as CSV, or replaces it with the contents of a file.
 * Both ways share the opening of the archive and part at --set. When setting, the file is read and
 * parsed, its devices are compared with those the archive knows, and only then is the whole
 * history handed over in one call. Since the checks come before that call, a wrong line leaves the
 * stored names as they were.
 */
#include "archive/archivekeys.h"
#include "archive/archivelimits.h"
#include "archive/callarchive.h"
#include "archive/entrynames.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"

#include <QDir>
#include <QFile>

namespace {

using K = CtlKey;

CtlExit archiveNames(CtlRun &run)
{
    // Decides the direction for the whole run: whether a read-only opening will do, and whether
    // names go out or come in.
    const bool set = run.parser.isSet(QStringLiteral("set"));
    // A new archive is made as the window would make it.
    run.session.paths().makeDataDir();
    CallArchive::Options options = run.session.archiveOptions();
    // Printing the names is a read: an archive that cannot be written here is
    // read as it is.
    options.readOnlyIfUnwritable = !set;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    if (!set) {
        const std::optional<QList<EntryName>> names = archive.entryNameHistory();
        if (!names)
            return archiveFailed(archive.lastError());
        QString text = QString::fromUtf8(EntryNames::write(*names));
        // Carriage returns are dropped so that the console gets plain line feeds. chop(1) then
        // takes the last character whatever it is, so the text has to end in a line break:
        // "a\r\nb\r\n" becomes "a\nb".
        text.remove(QLatin1Char('\r'));
        text.chop(1);
        CtlConsole::output(text);
        return CtlExit::Success;
    }
    const QString path = run.parser.value(QStringLiteral("set"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CtlConsole::error(CtlConsole::text(K::CtlNomiIlleggibili)
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
        return CtlExit::FileError;
    }
    // bad is for a file that does not parse. lines runs beside the names, giving for entry i the
    // line it came from, so that a fault found after parsing can still be placed.
    EntryNames::ReadError bad;
    QList<int> lines;
    const std::optional<QList<EntryName>> names
        = EntryNames::read(file.readAll(), run.session.texts(), &bad, &lines);
    // Both kinds of wrong line, one that does not parse and one with an unknown device, are
    // reported through here and give the same exit code.
    const auto wrongLine = [&](int line, const QString &why) {
        CtlConsole::error(
            CtlConsole::text(K::CtlNomiRiga).arg(line).arg(QDir::toNativeSeparators(path), why));
        return CtlExit::BadArguments;
    };
    if (!names)
        return wrongLine(bad.line, bad.why);
    // A device the archive lacks is most likely a name mistyped.
    const QStringList devices = archive.devices();
    // devices() returns a plain list, so a failed read shows only in lastError. Without this test
    // an empty list from a failure would put the blame on the file's first name.
    if (archive.lastError().isError())
        return archiveFailed(archive.lastError());
    // Goes through the whole list before anything is stored. The line comes from lines, because an
    // entry's index need not match its place in the file.
    for (int i = 0; i < names->size(); ++i)
        if (!devices.contains(names->at(i).device))
            return wrongLine(lines.at(i),
                CtlConsole::text(ArchiveKey::MessNomiDispositivo)
                    .arg(ArchiveLimits::shown(names->at(i).device)));
    // Replaces the history rather than adding to it: a name the file leaves out is gone from the
    // archive afterwards.
    if (!archive.setEntryNameHistory(*names))
        return archiveFailed(archive.lastError());
    CtlConsole::error(CtlConsole::text(K::CtlNomiImpostati)
                          .arg(archive.displayName(), QDir::toNativeSeparators(path))
                          .arg(names->size()));
    return CtlExit::Success;
}

} // namespace

// Every user's names with the days they hold from: printed, or taken from a file.
CtlAction archiveNamesAction()
{
    CtlAction a;
    a.name = QStringLiteral("names");
    a.synopsis = QStringLiteral("[--set FILE]");
    a.description = QStringLiteral(
        "Writes every user's names with the day each holds from, as CSV (UTF-8):\n"
        "device,user,from,name, from a date YYYY-MM-DD or empty for the beginning. A\n"
        "call shows the name its user had on its day. --set FILE takes FILE's names\n"
        "in place of all the archive's; a line that is wrong changes nothing.");
    a.options = {
        { QStringLiteral("set"),
            QStringLiteral("Takes the names of FILE in place of the archive's."),
            QStringLiteral("FILE") },
    };
    // FILE is the value of --set and not an argument of its own, so nothing may follow the first
    // argument.
    a.check = [](CtlRun &run) {
        return run.arguments.size() == 1
            ? CtlExit::Success
            : badArguments(CtlConsole::text(CtlKey::CtlArchSenzaFile).arg(run.arguments.at(0)));
    };
    a.run = archiveNames;
    return a;
}
