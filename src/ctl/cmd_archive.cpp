#include "archive/archivecopy.h"
#include "archive/callarchive.h"
#include "archive/csvwriter.h"
#include "archive/dumpfile.h"
#include "ctl/cmd_report.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "ctl/session.h"
#include "lang/extratexts.h"
#include "register/registeryears.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// "2024-03-05" or "2024-03-05T17:42"; a date alone at the end of a range is
// its whole day.
std::optional<QDateTime> dateOption(const QString &text, bool end)
{
    const QString t = text.trimmed();
    if (QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(t).hasMatch()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        return end ? CallFilter::endOfDay(d) : QDateTime(d, QTime(0, 0));
    }
    if (QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}$"))
            .match(t)
            .hasMatch()) {
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

CtlExit archiveFailed(const ArchiveError &error)
{
    CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(error.message));
    return CtlExit::ArchiveFailed;
}

CtlExit readImportYear(const CtlRun &run, int &year)
{
    const QCommandLineParser &p = run.parser;
    if (!p.isSet(QStringLiteral("year")))
        return badArguments(
            QStringLiteral("archive import needs --year: the year of the dump's first record"));
    const auto y = wholeNumber(p.value(QStringLiteral("year")).trimmed(), 4);
    if (!y || !RegisterYears::isStorable(*y))
        return badArguments(QStringLiteral("--year: a year from %1 to %2")
                                .arg(RegisterYears::FirstYear)
                                .arg(RegisterYears::LastYear));
    for (const char *other : { "from", "to", "user" })
        if (p.isSet(QLatin1String(other)))
            return badArguments(QStringLiteral("archive import does not take --%1").arg(other));
    year = *y;
    return CtlExit::Success;
}

CtlExit importDump(CtlRun &run)
{
    int year = 0;
    if (const CtlExit bad = readImportYear(run, year); bad != CtlExit::Success)
        return bad;

    const QString dumpPath = run.arguments.at(1);
    QString error;
    std::optional<DumpFile::Contents> dump = DumpFile::read(dumpPath, &error);
    if (!dump) {
        CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(error));
        return CtlExit::FileError;
    }
    run.session.paths().makeDataDir(); // the default archive's folder, on a first run
    CallArchive archive;
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());

    RegisterBatch &batch = dump->batch;
    batch.device = run.session.deviceName();
    // As a download does: a year that would date calls after today is moved back.
    batch.year = RegisterYears::fittingStartYear(
        batch.records, year, 0, RegisterYears::latestCallDay(QDate::currentDate()));
    if (batch.year != year)
        CtlConsole::error(
            ExtraTexts::builtInText(ExtraTexts::Key::MessAnnoSpostato).arg(batch.year));
    QString read = QStringLiteral("%1: %2 frames").arg(batch.sourceName).arg(dump->frames);
    if (batch.framesSkipped > 0)
        read += QStringLiteral(", %1 skipped for a wrong check byte").arg(batch.framesSkipped);
    if (dump->trailingBytes > 0)
        read += QStringLiteral(", %1 bytes at the end that make no whole frame")
                    .arg(dump->trailingBytes);
    CtlConsole::error(read
        + QStringLiteral("; importing into %1 as device \"%2\"")
              .arg(archive.displayName(), batch.device));

    const RegisterArchiveResult result = archive.addRegister(batch);
    CtlConsole::error(result.summary());
    return result.complete ? CtlExit::Success : CtlExit::ArchiveFailed;
}

CtlExit readExportFilter(const CtlRun &run, CallFilter &filter)
{
    const QCommandLineParser &p = run.parser;
    if (p.isSet(QStringLiteral("year")))
        return badArguments(QStringLiteral("archive export does not take --year"));
    for (const char *name : { "from", "to" }) {
        const QString option = QLatin1String(name);
        if (!p.isSet(option))
            continue;
        const auto at = dateOption(p.value(option), option == QLatin1String("to"));
        if (!at)
            return badArguments(
                QStringLiteral("--%1: a date YYYY-MM-DD or YYYY-MM-DDThh:mm").arg(option));
        (option == QLatin1String("to") ? filter.to : filter.from) = *at;
    }
    if (p.isSet(QStringLiteral("user"))) {
        const auto user = wholeNumber(p.value(QStringLiteral("user")).trimmed(), 3);
        if (!user || *user > 254)
            return badArguments(QStringLiteral("--user: a user number from 0 to 254"));
        filter.user = *user;
    }
    if (run.session.deviceNameGiven())
        filter.device = run.session.deviceName();
    return CtlExit::Success;
}

CtlExit exportCalls(CtlRun &run)
{
    CallFilter filter;
    if (const CtlExit bad = readExportFilter(run, filter); bad != CtlExit::Success)
        return bad;

    CallArchive::Options options;
    options.readOnly = true;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    const QString out = QFileInfo(run.arguments.at(1)).absoluteFilePath();
    QString error;
    const std::optional<qint64> written = CallCsv::exportTo(archive, filter, out, &error);
    if (!written) {
        CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(error));
        return archive.lastError().isError() ? CtlExit::ArchiveFailed : CtlExit::FileError;
    }
    CtlConsole::error(
        QStringLiteral("%1 calls exported to %2").arg(*written).arg(QDir::toNativeSeparators(out)));
    return CtlExit::Success;
}

// One archive into another: a branch's file to the shared server, or back.
CtlExit readCopyLocations(const CtlRun &run, QString &fromLocation, QString &toLocation)
{
    const QCommandLineParser &p = run.parser;
    if (run.arguments.size() != 1)
        return badArguments(QStringLiteral("archive copy takes no file: --from and --to name the "
                                           "archives"));
    for (const char *other : { "year", "user" })
        if (p.isSet(QLatin1String(other)))
            return badArguments(QStringLiteral("archive copy does not take --%1").arg(other));
    fromLocation = p.value(QStringLiteral("from")).trimmed();
    toLocation = p.value(QStringLiteral("to")).trimmed();
    if (fromLocation.isEmpty() || toLocation.isEmpty())
        return badArguments(QStringLiteral("archive copy needs --from and --to: a SQLite file, "
                                           "postgresql://... or service=NAME"));
    return CtlExit::Success;
}

CtlExit copyArchive(CtlRun &run)
{
    QString fromLocation;
    QString toLocation;
    if (const CtlExit bad = readCopyLocations(run, fromLocation, toLocation);
        bad != CtlExit::Success)
        return bad;

    CallArchive::Options reading;
    reading.readOnly = true;
    CallArchive from(reading);
    if (!from.open(fromLocation))
        return archiveFailed(from.lastError());
    CallArchive to;
    if (!to.open(toLocation))
        return archiveFailed(to.lastError());
    if (from.displayName() == to.displayName())
        return badArguments(QStringLiteral("archive copy: --from and --to name the same archive"));
    CtlConsole::error(
        QStringLiteral("Copying %1 into %2").arg(from.displayName(), to.displayName()));
    const ArchiveCopy::Result result = ArchiveCopy::copy(from, to);
    CtlConsole::error(result.summary());
    return result.complete ? CtlExit::Success : CtlExit::ArchiveFailed;
}

// Which action, and its options, before anything is opened.
CtlExit checkArchive(CtlRun &run)
{
    const QString action = run.arguments.at(0);
    QString from, to;
    if (action == QLatin1String("copy"))
        return readCopyLocations(run, from, to);
    if (run.arguments.size() != 2)
        return badArguments(QStringLiteral("archive %1 needs a file").arg(action));
    if (action == QLatin1String("report")) {
        CallViewFilter filter;
        return readReportFilter(run, filter);
    }
    if (action == QLatin1String("import")) {
        int year = 0;
        return readImportYear(run, year);
    }
    if (action == QLatin1String("export")) {
        CallFilter filter;
        return readExportFilter(run, filter);
    }
    return badArguments(QStringLiteral("archive import DUMP.bin, archive export OUT.csv, "
                                       "archive report OUT.pdf or archive copy"));
}

} // namespace

// The call archive from the command line: old dumps in, calls out.
CtlCommand archiveCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("archive");
    c.synopsis = QStringLiteral(
        "import DUMP.bin | export OUT.csv | report OUT.pdf | copy --from A --to B");
    c.minArguments = 1;
    c.maxArguments = 2;
    c.description = QStringLiteral(
        "import: adds the records of a raw dump (17 bytes a frame, as a download writes it)\n"
        "to the call archive (--archive) under the device name (--device); frames with a\n"
        "wrong check byte are skipped and counted. Records the archive holds already for\n"
        "that device are recognised and not added twice.\n"
        "export: writes the archived calls to OUT.csv (CSV, UTF-8, ISO 8601 dates), all of\n"
        "them or those of --from, --to, --user and --device.\n"
        "report: writes the report of the archive window to OUT.pdf: the calls per user,\n"
        "category and month and the charts, for --from, --to, --user and --device.\n"
        "copy: copies every device's records, rights sets and entry names from the archive\n"
        "--from to the archive --to (a SQLite file, postgresql://... or service=NAME);\n"
        "what --to holds already is not added again.");
    c.options = {
        { QStringLiteral("year"),
            QStringLiteral("import (needed): year of the dump's first record, used when the dump\n"
                           "does not continue records archived before; a record whose month comes\n"
                           "before the previous record's starts the next year."),
            QStringLiteral("YEAR") },
        { QStringLiteral("from"),
            QStringLiteral("export, report: calls from this date (YYYY-MM-DD; for export also\n"
                           "YYYY-MM-DDThh:mm) on. copy: the archive to copy from."),
            QStringLiteral("DATE") },
        { QStringLiteral("to"),
            QStringLiteral("export, report: calls up to this date (a date alone: to its end).\n"
                           "copy: the archive to copy into."),
            QStringLiteral("DATE") },
        { QStringLiteral("user"),
            QStringLiteral("export, report: the calls of this user number only."),
            QStringLiteral("N") },
    };
    c.options += archiveReportOptions();
    c.check = checkArchive;
    c.run = [](CtlRun &run) {
        if (const CtlExit bad = checkArchive(run); bad != CtlExit::Success)
            return bad;
        const QString action = run.arguments.at(0);
        if (action == QLatin1String("copy"))
            return copyArchive(run);
        if (action == QLatin1String("report"))
            return archiveReport(run);
        if (action == QLatin1String("import"))
            return importDump(run);
        return exportCalls(run);
    };
    return c;
}
