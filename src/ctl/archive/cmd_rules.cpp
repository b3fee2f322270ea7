/*
 * Prints the alert rules stored in the archive, or replaces them with the text of a file. Either
 * way the archive is opened first and CallAlerts does the reading or storing. A file that cannot
 * be read or is not text ends in FileError before the stored rules are touched, and rules that are
 * refused end in BadArguments.
 */
#include "archive/callalerts.h"
#include "archive/callarchive.h"
#include "ctl/archive/actions.h"
#include "ctl/archive/shared.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/session.h"
#include "lang/extratexts.h"

#include <QDir>
#include <QFile>

namespace {

CtlExit archiveRules(CtlRun &run)
{
    const bool set = run.parser.isSet(QStringLiteral("set"));
    // A new archive is made with the rules it starts with, as the window would.
    run.session.paths().makeDataDir();
    CallArchive::Options options;
    options.texts = run.session.texts();
    // Printing the rules is a read: an archive that cannot be written here is
    // read as it is.
    options.readOnlyIfUnwritable = !set;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    CallAlerts alerts(archive);
    if (!set) {
        const std::optional<QString> text = alerts.rulesText();
        if (!text)
            return archiveFailed(alerts.lastError());
        // One line end is dropped at most: "a\n" is printed as "a", while a text ending in an
        // empty line keeps the rest.
        CtlConsole::output(text->endsWith(QLatin1Char('\n')) ? text->chopped(1) : *text);
        return CtlExit::Success;
    }
    const QString path = run.parser.value(QStringLiteral("set"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlRegoleIlleggibili)
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
        return CtlExit::FileError;
    }
    const QByteArray bytes = file.readAll();
    // fromUtf8() does not fail on bytes that are not UTF-8 but puts replacement characters in, so
    // a wrong file has to be caught before it. Plain English text saved as UTF-16, for example,
    // has a zero byte in every character. An empty file passes this test and goes on as an empty
    // text.
    if (bytes.contains('\0')) {
        CtlConsole::error(
            CtlConsole::text(CtlKey::CtlRegoleIlleggibili)
                .arg(QDir::toNativeSeparators(path), CtlConsole::text(CtlKey::CtlRegoleNonTesto)));
        return CtlExit::FileError;
    }
    const QString text = QString::fromUtf8(bytes);
    if (!alerts.setRulesText(text)) {
        // Refused means the rules themselves were not accepted, which the operator can mend in the
        // file, so it is told apart from an archive that failed.
        if (alerts.lastError().kind == ArchiveError::Kind::Refused) {
            CtlConsole::error(
                CtlConsole::text(CtlKey::CtlRegoleInvariate).arg(alerts.lastError().message));
            return CtlExit::BadArguments;
        }
        return archiveFailed(alerts.lastError());
    }
    CtlConsole::error(CtlConsole::text(CtlKey::CtlRegoleImpostate)
                          .arg(archive.displayName(), QDir::toNativeSeparators(path)));
    return CtlExit::Success;
}

} // namespace

// The alert rules of the archive: printed, or taken from a file.
CtlAction archiveRulesAction()
{
    CtlAction a;
    a.name = QStringLiteral("rules");
    a.synopsis = QStringLiteral("[--set FILE]");
    a.description = QStringLiteral(
        "Writes the alert rules of the archive (one rule a line, as in the file the\n"
        "window edits); --set FILE takes FILE's rules in their place.");
    a.options = {
        { QStringLiteral("set"),
            QStringLiteral("Takes the alert rules of FILE in place of the archive's."),
            QStringLiteral("FILE") },
    };
    a.check = [](CtlRun &run) {
        return run.arguments.size() == 1
            ? CtlExit::Success
            : badArguments(CtlConsole::text(CtlKey::CtlArchSenzaFile).arg(run.arguments.at(0)));
    };
    a.run = archiveRules;
    return a;
}
