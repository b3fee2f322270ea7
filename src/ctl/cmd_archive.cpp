#include "archive/archivecopy.h"
#include "archive/archiveroles.h"
#include "archive/callarchive.h"
#include "archive/dumpfile.h"
#include "archive/pendingarchive.h"
#include "ctl/cmd_alerts.h"
#include "ctl/cmd_report.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "ctl/session.h"
#include "lang/extratexts.h"
#include "register/registeryears.h"
#include "viewer/csvwriter.h"

#include "archive/archivelimits.h"
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace {

CtlExit archiveFailed(const ArchiveError &error)
{
    CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(error.message));
    return CtlExit::ArchiveFailed;
}

CtlExit readImportYear(const CtlRun &run, int &year)
{
    const QCommandLineParser &p = run.parser;
    if (!p.isSet(QStringLiteral("year")))
        return badArguments(CtlConsole::text(ExtraTexts::Key::CtlImportaAnno));
    const auto y = wholeNumber(p.value(QStringLiteral("year")).trimmed(), 4);
    if (!y || !RegisterYears::isStorable(*y))
        return badArguments(CtlConsole::text(ExtraTexts::Key::CtlAnno)
                                .arg(RegisterYears::FirstYear)
                                .arg(RegisterYears::LastYear));
    for (const char *other : { "from", "to", "user" })
        if (p.isSet(QLatin1String(other)))
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlImportaNonPrende).arg(other));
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
    std::optional<DumpFile::Contents> dump = DumpFile::read(dumpPath, &error, run.session.texts());
    if (!dump) {
        CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(error));
        return CtlExit::FileError;
    }
    if (!dump->notADump.isEmpty()) {
        CtlConsole::error(
            CtlConsole::text(ExtraTexts::Key::CtlNienteImportato).arg(dump->notADump));
        return CtlExit::FileError;
    }
    run.session.paths().makeDataDir(); // the default archive's folder, on a first run
    CallArchive archive(run.session.archiveOptions());
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());

    RegisterBatch &batch = dump->batch;
    batch.device = run.session.deviceName();
    // As a download does: a year that would date calls after today is moved back.
    batch.year = RegisterYears::fittingStartYear(
        batch.records, year, 0, RegisterYears::latestCallDay(QDate::currentDate()));
    if (batch.year != year)
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::MessAnnoSpostato).arg(batch.year));
    QString read
        = CtlConsole::text(ExtraTexts::Key::CtlLettiFrame).arg(batch.sourceName).arg(dump->frames);
    if (batch.framesSkipped > 0)
        read += CtlConsole::text(ExtraTexts::Key::CtlFrameSaltati).arg(batch.framesSkipped);
    if (batch.framesRefused > 0)
        read += CtlConsole::text(ExtraTexts::Key::CtlFrameRifiutati).arg(batch.framesRefused);
    if (dump->trailingBytes > 0)
        read += CtlConsole::text(ExtraTexts::Key::CtlByteFinali).arg(dump->trailingBytes);
    CtlConsole::error(read
        + CtlConsole::text(ExtraTexts::Key::CtlImportaIn).arg(archive.displayName(), batch.device));

    const RegisterArchiveResult result = archive.addRegister(batch);
    CtlConsole::error(result.summary(run.session.texts()));
    if (result.complete)
        CtlConsole::error(
            CtlConsole::text(ExtraTexts::Key::CtlArchiviatoGruppo).arg(result.downloadId));
    if (result.alertsRaised > 0) {
        archive.close();
        runAlertCommand(run, result.downloadId);
    }
    // Calls whose rules could not run are archived all the same; the code
    // says that their alerts are still due.
    return result.complete && result.alertsError.isEmpty() ? CtlExit::Success
                                                           : CtlExit::ArchiveFailed;
}

// Changes on the operator's word only: without --yes, what would be done is
// said and nothing happens (as for reset).
bool confirmed(const CtlRun &run, const QString &what)
{
    if (run.parser.isSet(QStringLiteral("yes")))
        return true;
    CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlConferma).arg(what));
    return false;
}

std::optional<qint64> idOption(const QString &name, const QString &value)
{
    const auto id = wholeNumber(value.trimmed(), 18);
    if (!id || *id < 1) {
        badArguments(CtlConsole::text(ExtraTexts::Key::CtlNumeroGruppo).arg(name));
        return std::nullopt;
    }
    return *id;
}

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
        const bool retry = p.isSet(QStringLiteral("retry"));
        const QString option = retry ? QStringLiteral("--retry") : QStringLiteral("--drop");
        const auto id = idOption(option, p.value(option.mid(2)));
        if (!id)
            return CtlExit::BadArguments;
        const QList<PendingBatch> all = pending.list().value_or(QList<PendingBatch>());
        const PendingBatch *found = nullptr;
        for (const PendingBatch &b : all)
            if (b.id == *id)
                found = &b;
        if (!found) {
            CtlConsole::error(
                CtlConsole::text(ExtraTexts::Key::CtlNessunGruppoIn).arg(*id).arg(file));
            return CtlExit::FileError;
        }
        const QString what = CtlConsole::text(ExtraTexts::Key::CtlGruppoTrattenuto)
                                 .arg(*id)
                                 .arg(found->records)
                                 .arg(ArchiveLimits::shown(found->batch.device));
        if (!retry) {
            if (!confirmed(run, CtlConsole::text(ExtraTexts::Key::CtlEliminaGruppo).arg(what)))
                return CtlExit::BadArguments;
            QString error;
            if (!pending.drop(*id, &error)) {
                CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(error));
                return CtlExit::FileError;
            }
            CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlGruppoEliminato).arg(what));
            return CtlExit::Success;
        }
        if (!confirmed(run, CtlConsole::text(ExtraTexts::Key::CtlInviaGruppo).arg(what)))
            return CtlExit::BadArguments;
        const PendingArchiveResult r = pending.retry(
            *id, run.session.deviceNameGiven() ? run.session.deviceName() : QString());
        if (!r.complete) { // not tried: another archive's batch, or another program sends
            CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(r.serverError.message));
            return CtlExit::ArchiveFailed;
        }
        CtlConsole::error(r.summary(run.session.texts()));
        return r.complete && !r.keptPending ? CtlExit::Success : CtlExit::ArchiveFailed;
    }
    QString error;
    const std::optional<QList<PendingBatch>> all = pending.list(&error);
    if (!all) {
        CtlConsole::error(QStringLiteral("vocardctl: %1.").arg(error));
        return CtlExit::FileError;
    }
    if (all->isEmpty()) {
        CtlConsole::output(CtlConsole::text(ExtraTexts::Key::CtlNessunTrattenuto).arg(file));
        return CtlExit::Success;
    }
    QStringList lines { CtlConsole::text(ExtraTexts::Key::CtlTrattenutiIn).arg(file) };
    for (const PendingBatch &b : *all) {
        const QString kept
            = CtlConsole::text(ExtraTexts::Key::CtlRigaTrattenuto)
                  .arg(b.records)
                  .arg(ArchiveLimits::shown(b.batch.device),
                      b.targetName.isEmpty() ? CtlConsole::text(ExtraTexts::Key::CtlArchivioIgnoto)
                                             : b.targetName,
                      b.keptAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        lines << QStringLiteral("%1\t%2\t%3")
                     .arg(QString::number(b.id),
                         CtlConsole::text(b.setAside ? ExtraTexts::Key::CtlMessoDaParte
                                                     : ExtraTexts::Key::CtlInAttesa),
                         kept);
        lines << QStringLiteral("\t%1").arg(b.setAside ? b.reason : b.why);
    }
    lines << CtlConsole::text(ExtraTexts::Key::CtlTrattenutiNota);
    CtlConsole::output(lines.join(QLatin1Char('\n')));
    return CtlExit::Success;
}

// The downloads and imports the archive took, and the removal of a mistaken one.
CtlExit archiveBatches(CtlRun &run, bool remove)
{
    run.session.paths().makeDataDir();
    CallArchive::Options options = run.session.archiveOptions();
    // A list is a read: an archive that cannot be written here is read as it is.
    options.readOnlyIfUnwritable = !remove;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    if (!remove) {
        const std::optional<QList<CallArchive::Batch>> all = archive.batches();
        if (!all)
            return archiveFailed(archive.lastError());
        QStringList lines { QStringLiteral("id\tarchived\tdevice\tkind\tcalls added\tframes "
                                           "refused\tfile") };
        for (const CallArchive::Batch &b : *all)
            lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7")
                         .arg(b.id)
                         .arg(b.archivedAt.toLocalTime().toString(
                                  QStringLiteral("yyyy-MM-dd HH:mm")),
                             ArchiveLimits::shown(b.device),
                             b.import ? QStringLiteral("import") : QStringLiteral("download"))
                         .arg(b.callsAdded)
                         .arg(b.framesSkipped)
                         .arg(b.source);
        CtlConsole::output(lines.join(QLatin1Char('\n')));
        return CtlExit::Success;
    }
    const auto id = idOption(QStringLiteral("remove-batch"), run.arguments.at(1));
    if (!id)
        return CtlExit::BadArguments;
    const std::optional<CallArchive::Batch> b = archive.batch(*id);
    if (!b) {
        if (archive.lastError().isError())
            return archiveFailed(archive.lastError());
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlNessunGruppoArch)
                              .arg(archive.displayName())
                              .arg(*id));
        return CtlExit::BadArguments;
    }
    const QString what
        = CtlConsole::text(ExtraTexts::Key::CtlGruppoDescr)
              .arg(*id)
              .arg(b->import ? CtlConsole::text(ExtraTexts::Key::CtlUnImport)
                             : CtlConsole::text(ExtraTexts::Key::CtlUnaAcq),
                  ArchiveLimits::shown(b->device))
              .arg(b->callsAdded)
              .arg(b->source.isEmpty() ? QString() : QStringLiteral(", ") + b->source);
    if (!confirmed(run, CtlConsole::text(ExtraTexts::Key::CtlTogliGruppo).arg(what)))
        return CtlExit::BadArguments;
    if (!archive.removeBatch(*id))
        return archiveFailed(archive.lastError());
    CtlConsole::error(
        CtlConsole::text(ExtraTexts::Key::CtlGruppoTolto).arg(what, archive.displayName()));
    return CtlExit::Success;
}

CtlExit exportCalls(CtlRun &run)
{
    CallFilter filter;
    if (const CtlExit bad = readCallFilter(run, QStringLiteral("export"), filter);
        bad != CtlExit::Success)
        return bad;

    CallArchive::Options options = run.session.archiveOptions();
    options.readOnly = true;
    CallArchive archive(options);
    if (const CtlExit failed = openForExport(run, archive, filter); failed != CtlExit::Success)
        return failed;
    const ArchiveViewSetup view(run, archive);
    const QString out = QFileInfo(run.arguments.at(1)).absoluteFilePath();
    if (!logExport(run, AccessEntry::Action::CsvExport,
            AccessDetails(AccessDetails::Kind::CallsExported)
                .set(QLatin1String("filter"), filter.logValues())
                .set(QLatin1String("to"), QDir::toNativeSeparators(out)),
            filter.fullNumbers))
        return CtlExit::ArchiveFailed;
    CallCsv::Failure failure;
    const std::optional<qint64> written
        = CallCsv::write(archive.database(), view.query, filter, out, view.texts, &failure,
            CsvWriter::separatorOf(run.parser.value(QStringLiteral("separator"))));
    if (!written && failure.archive) {
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlArchivioIlleggibile)
                              .arg(archive.displayName(), failure.text));
        return CtlExit::ArchiveFailed;
    }
    if (!written) {
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlFileNonScritto)
                              .arg(QDir::toNativeSeparators(out), failure.text));
        return CtlExit::FileError;
    }
    CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlChiamateEsportate)
                          .arg(*written)
                          .arg(QDir::toNativeSeparators(out)));
    return CtlExit::Success;
}

// One archive into another: a branch's file to the shared server, or back.
CtlExit readCopyLocations(
    const CtlRun &run, QString &fromLocation, QString &toLocation, bool warn = false)
{
    const QCommandLineParser &p = run.parser;
    if (run.arguments.size() != 1)
        return badArguments(CtlConsole::text(ExtraTexts::Key::CtlCopiaSenzaFile));
    for (const char *other : { "year", "user" })
        if (p.isSet(QLatin1String(other)))
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlCopiaNonPrende).arg(other));
    fromLocation = p.value(QStringLiteral("from")).trimmed();
    toLocation = p.value(QStringLiteral("to")).trimmed();
    if (fromLocation.isEmpty() || toLocation.isEmpty())
        return badArguments(CtlConsole::text(ExtraTexts::Key::CtlCopiaDaA));
    for (const auto &[option, location] : { std::pair { QStringLiteral("from"), fromLocation },
             { QStringLiteral("to"), toLocation } })
        if (const CtlExit bad = checkLocationOption(option, location, warn);
            bad != CtlExit::Success)
            return bad;
    return CtlExit::Success;
}

CtlExit copyArchive(CtlRun &run)
{
    QString fromLocation;
    QString toLocation;
    if (const CtlExit bad = readCopyLocations(run, fromLocation, toLocation, true);
        bad != CtlExit::Success)
        return bad;

    CallArchive::Options reading = run.session.archiveOptions();
    reading.readOnly = true;
    CallArchive from(reading);
    if (!from.open(fromLocation))
        return archiveFailed(from.lastError());
    CallArchive to;
    if (!to.open(toLocation))
        return archiveFailed(to.lastError());
    if (from.displayName() == to.displayName())
        return badArguments(CtlConsole::text(ExtraTexts::Key::CtlCopiaStesso));
    // A copy takes every whole number: only a login that may see them, and
    // only once the source's log says so.
    if (!ArchiveRoles::rightsOf(from).fullNumbers) {
        CtlConsole::error(
            CtlConsole::text(ExtraTexts::Key::CtlNonNumeriCompleti).arg(from.displayName()));
        return CtlExit::ArchiveFailed;
    }
    const ArchiveError logged = AccessLog::append(fromLocation, AccessEntry::Action::ArchiveCopied,
        AccessDetails(AccessDetails::Kind::ArchiveCopied)
            .set(QLatin1String("to"), to.displayName()),
        run.session.texts());
    if (logged.isError()) {
        CtlConsole::error(
            CtlConsole::text(ExtraTexts::Key::CtlEsportNonAnnotata).arg(logged.message));
        return CtlExit::ArchiveFailed;
    }
    CtlConsole::error(
        CtlConsole::text(ExtraTexts::Key::CtlCopiaIn).arg(from.displayName(), to.displayName()));
    const ArchiveCopy::Result result = ArchiveCopy::copy(from, to);
    CtlConsole::error(result.summary(run.session.texts()));
    return result.complete ? CtlExit::Success : CtlExit::ArchiveFailed;
}

// The categories every PC of the archive reads: written to a file, or taken
// from one (--replace, with --yes) in place of the archive's.
CtlExit archiveCategories(CtlRun &run)
{
    const QString path = run.arguments.at(1);
    const bool replace = run.parser.isSet(QStringLiteral("replace"));
    if (replace
        && !confirmed(run,
            CtlConsole::text(ExtraTexts::Key::CtlSostituisciCategorie)
                .arg(QDir::toNativeSeparators(path))))
        return CtlExit::BadArguments;
    CallArchive::Options options = run.session.archiveOptions();
    options.readOnly = !replace;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    if (replace) {
        if (!archive.importCategories(path))
            return archiveFailed(archive.lastError());
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlCategorieDa)
                              .arg(archive.displayName(), QDir::toNativeSeparators(path)));
        return CtlExit::Success;
    }
    // What the window and the reports use: an archive never given categories
    // shows those a PC would give it.
    const ArchiveViewSetup setup(run, archive);
    QString why;
    if (!CallCategories::save(path, setup.categories.rules(), &why)) {
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlCategorieNonScritte)
                              .arg(QDir::toNativeSeparators(path), why));
        return CtlExit::FileError;
    }
    CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlCategorieScritte)
                          .arg(archive.displayName(), QDir::toNativeSeparators(path)));
    return CtlExit::Success;
}

// The access log of a period to a UTF-8 CSV file; itself noted in the log,
// where the login may add to it.
// Whether every line of the access log follows from the one before it.
// Refused, and said so, for a login that may not read the access log.
bool readsLog(CallArchive &archive)
{
    if (ArchiveRoles::rightsOf(archive).readLog)
        return true;
    CtlConsole::error(
        CtlConsole::text(ExtraTexts::Key::CtlNonLeggeRegistro).arg(archive.displayName()));
    return false;
}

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
    QSqlError error;
    const std::optional<AccessLog::Verification> v = AccessLog::verify(archive.database(), &error);
    if (!v) {
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlArchivioIlleggibile)
                              .arg(archive.displayName(), error.text()));
        return CtlExit::ArchiveFailed;
    }
    if (v->broken) {
        const AccessEntry &e = *v->broken;
        CtlConsole::error(
            CtlConsole::text(ExtraTexts::Key::CtlRegistroAlterato)
                .arg(archive.displayName())
                .arg(e.id)
                .arg(e.at.toString(Qt::ISODate), AccessText::action(e, run.session.texts())));
        return CtlExit::LogAltered;
    }
    CtlConsole::output(CtlConsole::text(ExtraTexts::Key::CtlRegistroIntegro)
                           .arg(archive.displayName())
                           .arg(v->lines));
    if (v->unchained > 0)
        CtlConsole::output(
            CtlConsole::text(ExtraTexts::Key::CtlRegistroNonConcatenate).arg(v->unchained));
    return CtlExit::Success;
}

CtlExit auditLog(CtlRun &run)
{
    if (run.parser.isSet(QStringLiteral("verify")))
        return verifyLog(run);
    CallFilter period;
    if (const CtlExit bad = readCallFilter(run, QStringLiteral("audit"), period);
        bad != CtlExit::Success)
        return bad;
    CallArchive::Options options;
    options.texts = run.session.texts();
    options.readOnlyIfUnwritable = true;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    if (!readsLog(archive))
        return CtlExit::ArchiveFailed;
    // --to names a minute (or a day): the lines of its last second too.
    const std::optional<QDateTime> to
        = period.to ? std::optional<QDateTime>(period.to->addSecs(59)) : std::nullopt;
    const std::optional<QList<AccessEntry>> lines = AccessLog::read(archive, period.from, to);
    if (!lines)
        return archiveFailed(archive.lastError());
    const QString out = QFileInfo(run.arguments.at(1)).absoluteFilePath();
    QString why;
    if (!AuditCsv::write(*lines, out, run.session.texts(), &why)) {
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlFileNonScritto)
                              .arg(QDir::toNativeSeparators(out), why));
        return CtlExit::FileError;
    }
    const QJsonObject when = period.logValues();
    AccessDetails details(AccessDetails::Kind::LogExported);
    for (const QLatin1String end : { QLatin1String("from"), QLatin1String("to") })
        if (when.contains(end))
            details.set(end, when.value(end));
    if (!AccessLog::append(archive, AccessEntry::Action::AuditExport,
            details.set(QLatin1String("file"), QDir::toNativeSeparators(out))))
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlRegistroNonAnnotato)
                              .arg(archive.lastError().message));
    CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlRigheRegistro)
                          .arg(lines->size())
                          .arg(archive.displayName(), QDir::toNativeSeparators(out)));
    return CtlExit::Success;
}

// The server's roles for the archive: the SQL printed, or run as the owner.
CtlExit archiveRoles(CtlRun &run)
{
    const bool apply = run.parser.isSet(QStringLiteral("apply"));
    CallArchive::Options options;
    options.texts = run.session.texts();
    options.readOnly = !apply;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    if (archive.dialect().engine != ArchiveDialect::Engine::Postgres) {
        CtlConsole::error(
            CtlConsole::text(ExtraTexts::Key::CtlRuoliSqlite).arg(archive.displayName()));
        return CtlExit::BadArguments;
    }
    QSqlQuery q(archive.database());
    if (!q.exec(QStringLiteral("SELECT current_database()")) || !q.next()) {
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlArchivioIlleggibile)
                              .arg(archive.displayName(), q.lastError().text()));
        return CtlExit::ArchiveFailed;
    }
    const QString database = q.value(0).toString();
    const QStringList statements = ArchiveRoles::statements(database);
    if (!apply) {
        CtlConsole::output(statements.join(QStringLiteral(";\n")) + QLatin1Char(';'));
        return CtlExit::Success;
    }
    ArchiveTransaction write(archive.database());
    for (const QString &statement : statements)
        write.exec(statement);
    if (!write.commit()) {
        // A right the login lacks: owning the tables, or making roles.
        const bool right = write.sqlError().nativeErrorCode() == QLatin1String("42501");
        CtlConsole::error(CtlConsole::text(
            right ? ExtraTexts::Key::CtlRuoliSenzaDiritto : ExtraTexts::Key::CtlRuoliNonCreati)
                              .arg(write.sqlError().databaseText().trimmed()));
        return CtlExit::ArchiveFailed;
    }
    const ArchiveRoles::Names n = ArchiveRoles::names(database);
    CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlRuoliCreati)
                          .arg(n.operatorRole, n.viewer, n.auditor, archive.displayName()));
    return CtlExit::Success;
}

// --full-months and --masked-months: a number of months, or "never".
std::optional<std::optional<int>> monthsOption(const CtlRun &run, const QString &name)
{
    const QString value = run.parser.value(name).trimmed();
    if (value.compare(QLatin1String("never"), Qt::CaseInsensitive) == 0)
        return std::optional<int>();
    const auto months = wholeNumber(value, 4);
    if (!months || *months < 0 || *months > RetentionPolicy::maxMonths) {
        badArguments(
            CtlConsole::text(ExtraTexts::Key::CtlMesi).arg(name).arg(RetentionPolicy::maxMonths));
        return std::nullopt;
    }
    return std::optional<int>(*months);
}

const char *const kPolicyOptions[] = { "full-months", "masked-months", "mask-digits" };

bool settingPolicy(const CtlRun &run)
{
    for (const char *name : kPolicyOptions)
        if (run.parser.isSet(QLatin1String(name)))
            return true;
    return false;
}

// The policy as the operator reads it.
QString policyText(const RetentionPolicy &p)
{
    const QString scope = p.device.isEmpty()
        ? CtlConsole::text(ExtraTexts::Key::CtlPolTutto)
        : CtlConsole::text(ExtraTexts::Key::CtlPolDispositivo).arg(ArchiveLimits::shown(p.device));
    const QString whole = p.fullMonths
        ? CtlConsole::text(ExtraTexts::Key::CtlPolIntere).arg(*p.fullMonths).arg(p.maskDigits)
        : CtlConsole::text(ExtraTexts::Key::CtlPolMaiMascherate).arg(p.maskDigits);
    const QString counts = p.maskedMonths
        ? CtlConsole::text(ExtraTexts::Key::CtlPolConteggi).arg(*p.maskedMonths)
        : CtlConsole::text(ExtraTexts::Key::CtlPolMaiCancellate);
    return QStringLiteral("%1: %2; %3").arg(scope, whole, counts);
}

// The policy printed, or set (--full-months, --masked-months, --mask-digits)
// for the whole archive or the device of --device; --clear takes it away.
CtlExit archivePolicy(CtlRun &run)
{
    const QCommandLineParser &p = run.parser;
    const bool set = settingPolicy(run);
    const bool clear = p.isSet(QStringLiteral("clear"));
    CallArchive::Options options = run.session.archiveOptions();
    options.applyRetention = false; // shown and set, applied at the next opening
    options.readOnly = !set && !clear;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    const QString device = p.isSet(QStringLiteral("device")) ? run.session.deviceName() : QString();
    // A policy for a device the archive does not know is a mistyped name.
    if ((set || clear) && !device.isEmpty()) {
        const QStringList devices = archive.devices();
        if (!devices.contains(device))
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlPolDispositivoIgnoto)
                                    .arg(archive.displayName(), ArchiveLimits::shown(device),
                                        devices.join(QStringLiteral(", "))));
    }
    // What the change would mask or delete at once is said first, and done
    // only on the operator's word.
    const auto confirmedChange = [&](const QList<RetentionPolicy> &after) {
        const std::optional<RetentionOutcome> preview = archive.previewRetention(after);
        if (!preview) {
            archiveFailed(archive.lastError());
            return std::optional<bool>();
        }
        if (preview->masked() + preview->reduced() == 0 || p.isSet(QStringLiteral("yes")))
            return std::optional<bool>(true);
        for (const RetentionChange &c : preview->devices)
            CtlConsole::output(CtlConsole::text(ExtraTexts::Key::CtlConsDaFare)
                                   .arg(ArchiveLimits::shown(c.device))
                                   .arg(c.masked)
                                   .arg(c.policy.maskDigits)
                                   .arg(c.reduced));
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlConferma)
                              .arg(CtlConsole::text(ExtraTexts::Key::CtlPolCambierebbe)));
        return std::optional<bool>(false);
    };
    if (clear) {
        const std::optional<QList<RetentionPolicy>> all = archive.retentionPolicies();
        if (!all)
            return archiveFailed(archive.lastError());
        QList<RetentionPolicy> after;
        for (const RetentionPolicy &stored : *all)
            if (stored.device != device)
                after << stored;
        const std::optional<bool> go = confirmedChange(after);
        if (!go)
            return CtlExit::ArchiveFailed;
        if (!*go)
            return CtlExit::BadArguments;
        if (!archive.clearRetentionPolicy(device))
            return archiveFailed(archive.lastError());
    } else if (set) {
        const std::optional<QList<RetentionPolicy>> all = archive.retentionPolicies();
        if (!all)
            return archiveFailed(archive.lastError());
        RetentionPolicy policy;
        for (const RetentionPolicy &stored : *all)
            if (stored.device == device)
                policy = stored;
        policy.device = device;
        for (const char *name : { "full-months", "masked-months" }) {
            if (!p.isSet(QLatin1String(name)))
                continue;
            const auto months = monthsOption(run, QLatin1String(name));
            if (!months)
                return CtlExit::BadArguments;
            (qstrcmp(name, "full-months") == 0 ? policy.fullMonths : policy.maskedMonths) = *months;
        }
        if (p.isSet(QStringLiteral("mask-digits")))
            policy.maskDigits = p.value(QStringLiteral("mask-digits")).trimmed().toInt();
        if (const std::optional<QString> problem = policy.problem(run.session.texts()))
            return badArguments(QStringLiteral("archive policy: %1").arg(*problem));
        QList<RetentionPolicy> after { policy };
        for (const RetentionPolicy &stored : *all)
            if (stored.device != device)
                after << stored;
        const std::optional<bool> go = confirmedChange(after);
        if (!go)
            return CtlExit::ArchiveFailed;
        if (!*go)
            return CtlExit::BadArguments;
        if (!archive.setRetentionPolicy(policy))
            return archiveFailed(archive.lastError());
    }
    const std::optional<QList<RetentionPolicy>> all = archive.retentionPolicies();
    if (!all)
        return archiveFailed(archive.lastError());
    if (all->isEmpty())
        CtlConsole::output(
            CtlConsole::text(ExtraTexts::Key::CtlPolNessuna).arg(archive.displayName()));
    for (const RetentionPolicy &policy : *all)
        CtlConsole::output(policyText(policy));
    if (set)
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlPolSalvata));
    return CtlExit::Success;
}

// What the policy changes now: printed, or done with --apply.
CtlExit archiveRetention(CtlRun &run)
{
    const bool apply = run.parser.isSet(QStringLiteral("apply"));
    CallArchive::Options options = run.session.archiveOptions();
    options.applyRetention = false; // the run below says what it does
    options.readOnly = !apply;
    CallArchive archive(options);
    if (!archive.open(run.session.archiveLocation()))
        return archiveFailed(archive.lastError());
    const std::optional<RetentionOutcome> outcome = archive.applyRetention(apply);
    if (!outcome)
        return archiveFailed(archive.lastError());
    if (outcome->devices.isEmpty()) {
        // No device has calls a policy reaches: say whether there is one.
        const std::optional<QList<RetentionPolicy>> policies = archive.retentionPolicies();
        if (!policies)
            return archiveFailed(archive.lastError());
        CtlConsole::output(
            CtlConsole::text(policies->isEmpty() ? ExtraTexts::Key::CtlConsNessuna
                                                 : ExtraTexts::Key::CtlConsNessunaChiamata)
                .arg(archive.displayName()));
        return CtlExit::Success;
    }
    for (const RetentionChange &c : outcome->devices)
        CtlConsole::output(
            CtlConsole::text(apply ? ExtraTexts::Key::CtlConsFatto : ExtraTexts::Key::CtlConsDaFare)
                .arg(ArchiveLimits::shown(c.device))
                .arg(c.masked)
                .arg(c.policy.maskDigits)
                .arg(c.reduced));
    if (!apply)
        CtlConsole::error(CtlConsole::text(ExtraTexts::Key::CtlConsNienteCambiato));
    return CtlExit::Success;
}

// Which action, and its options, before anything is opened.
CtlExit checkArchive(CtlRun &run)
{
    const QString action = run.arguments.at(0);
    QString from, to;
    if (action == QLatin1String("copy"))
        return readCopyLocations(run, from, to);
    if (action == QLatin1String("pending") || action == QLatin1String("batches")) {
        if (run.arguments.size() != 1)
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlArchSenzaFile).arg(action));
        if (run.parser.isSet(QStringLiteral("retry")) && run.parser.isSet(QStringLiteral("drop")))
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlRetryODrop));
        return CtlExit::Success;
    }
    if (action == QLatin1String("rules") || action == QLatin1String("alerts")) {
        if (run.arguments.size() != 1)
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlArchSenzaFile).arg(action));
        if (action == QLatin1String("alerts")) {
            CallFilter filter;
            return readCallFilter(run, action, filter);
        }
        return CtlExit::Success;
    }
    if (action == QLatin1String("roles")) {
        if (run.arguments.size() != 1)
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlArchSenzaFile).arg(action));
        if (run.parser.isSet(QStringLiteral("print-sql"))
            == run.parser.isSet(QStringLiteral("apply")))
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlRuoliOpzioni));
        return CtlExit::Success;
    }
    if (action == QLatin1String("policy") || action == QLatin1String("retention")) {
        if (run.arguments.size() != 1)
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlArchSenzaFile).arg(action));
        const bool policy = action == QLatin1String("policy");
        if (!policy && (settingPolicy(run) || run.parser.isSet(QStringLiteral("clear"))))
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlConsSoloApplica));
        if (policy && run.parser.isSet(QStringLiteral("apply")))
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlPolNonApplica));
        if (policy && settingPolicy(run) && run.parser.isSet(QStringLiteral("clear")))
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlPolCancellaOImposta));
        for (const char *name : { "full-months", "masked-months" })
            if (run.parser.isSet(QLatin1String(name)) && !monthsOption(run, QLatin1String(name)))
                return CtlExit::BadArguments;
        if (run.parser.isSet(QStringLiteral("mask-digits"))) {
            const QString digits = run.parser.value(QStringLiteral("mask-digits")).trimmed();
            if (digits != QLatin1String("3") && digits != QLatin1String("4"))
                return badArguments(CtlConsole::text(ExtraTexts::Key::CtlCifreMascherate));
        }
        return CtlExit::Success;
    }
    if (action == QLatin1String("remove-batch"))
        return run.arguments.size() == 2
            ? CtlExit::Success
            : badArguments(CtlConsole::text(ExtraTexts::Key::CtlNumeroGruppoManca));
    if (action == QLatin1String("audit") && run.parser.isSet(QStringLiteral("verify")))
        return run.arguments.size() == 1
            ? CtlExit::Success
            : badArguments(CtlConsole::text(ExtraTexts::Key::CtlAzioniArchivio));
    if (run.arguments.size() != 2)
        return badArguments(CtlConsole::text(ExtraTexts::Key::CtlArchFile).arg(action));
    if (action == QLatin1String("audit")) {
        CallFilter filter;
        if (const CtlExit bad = readCallFilter(run, action, filter); bad != CtlExit::Success)
            return bad;
        return filter.users.isEmpty()
            ? CtlExit::Success
            : badArguments(CtlConsole::text(ExtraTexts::Key::CtlAuditNonUtente));
    }
    if (action == QLatin1String("export") && run.parser.isSet(QStringLiteral("separator"))) {
        const QString s = run.parser.value(QStringLiteral("separator")).trimmed();
        if (s != QLatin1String(";") && s != QLatin1String(",")
            && s.compare(QLatin1String("tab"), Qt::CaseInsensitive) != 0)
            return badArguments(CtlConsole::text(ExtraTexts::Key::CtlSeparatore));
    }
    if (action == QLatin1String("report") || action == QLatin1String("export")) {
        CallFilter filter;
        return readCallFilter(run, action, filter);
    }
    if (action == QLatin1String("categories"))
        return CtlExit::Success;
    if (action == QLatin1String("import")) {
        int year = 0;
        if (const CtlExit bad = readImportYear(run, year); bad != CtlExit::Success)
            return bad;
        return run.session.checkArchiveSettings();
    }
    return badArguments(CtlConsole::text(ExtraTexts::Key::CtlAzioniArchivio));
}

} // namespace

// The call archive from the command line: old dumps in, calls out.
CtlCommand archiveCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("archive");
    c.synopsis = QStringLiteral(
        "import DUMP.bin | export OUT.csv | report OUT.pdf | copy --from A --to B | pending "
        "| batches | remove-batch ID | categories FILE | rules [--set FILE] | alerts | audit "
        "OUT.csv | roles --print-sql|--apply | policy | retention [--apply]");
    c.minArguments = 1;
    c.maxArguments = 2;
    c.description = QStringLiteral(
        "The call archive of --archive (by default the window's), for the device of --device.\n"
        "Every export and report is noted in the archive's access log first; where the log\n"
        "cannot be written (an archive that can only be read here) only masked numbers go\n"
        "out, and whole numbers, a copy included, are refused.");
    const auto action = [](const char *synopsis, const char *description) {
        return CtlAction { QLatin1String(synopsis), QLatin1String(description) };
    };
    c.actions = {
        action("import DUMP.bin --year YEAR",
            "Adds the records of a raw dump (17 bytes a frame, as a download writes it)\n"
            "to the call archive under the device name (--device); frames with a wrong check\n"
            "byte are skipped and counted. Records the archive holds already for that device\n"
            "are recognised and not added twice. A file that cannot be a dump (most frames\n"
            "fail the check byte) is refused, with exit code 6."),
        action("export OUT.csv",
            "Writes the archived calls to OUT.csv (CSV, UTF-8, ISO 8601 dates) with the\n"
            "window's columns (device, date, time, user, name, number, category), all of them\n"
            "or those of --from, --to, --user and --device; the last three digits of every\n"
            "number (four where the retention policy says so) are hidden unless\n"
            "--full-numbers."),
        action("report OUT.pdf",
            "Writes the report of the archive window to OUT.pdf: the calls per user,\n"
            "category and month and the charts, for --from, --to, --user and --device."),
        action("copy --from A --to B",
            "Copies every device's records, rights sets and entry names from the archive\n"
            "A to the archive B (a SQLite file, postgresql://... or service=NAME); what B\n"
            "holds already is not added again."),
        action("pending [--retry N|--drop N]",
            "Lists the batches of records kept back on this PC for an archive that could not\n"
            "take them: waiting (sent with the next download to the archive and device they\n"
            "were meant for) and set aside (the archive refuses them, with the reason);\n"
            "--retry N sends one now, to the archive of --archive, --drop N deletes it\n"
            "(both with --yes)."),
        action("batches", "Lists every download and import the archive took."),
        action("remove-batch ID",
            "Takes a mistaken download or import out again: its calls and their counts\n"
            "(with --yes)."),
        action("categories FILE [--replace]",
            "Writes the call categories every PC of the archive uses to FILE (one prefix a\n"
            "line, a TAB, the category); with --replace (and --yes), takes FILE's in their\n"
            "place."),
        action("rules [--set FILE]",
            "Writes the alert rules of the archive (one rule a line, as in the file the\n"
            "window edits); --set FILE takes FILE's rules in their place."),
        action("alerts [--all] [--acknowledge] [--recheck]",
            "Writes the unacknowledged alerts (--all: every one) of --from to --to, a line\n"
            "each: date and time, user and name, rule, number (masked unless\n"
            "--full-numbers). Exit code 10 while alerts of the period are unacknowledged."),
        action("audit OUT.csv [--verify]",
            "Writes the archive's access log (who showed full numbers, exported, printed,\n"
            "uploaded rights, cleared the register, set the clock, changed categories or the\n"
            "policy, removed a batch) to OUT.csv, all of it or --from to --to; --verify\n"
            "checks instead that no line was changed, removed or put in."),
        action("roles --print-sql|--apply",
            "On a PostgreSQL archive, --print-sql prints and --apply runs (as the owner of\n"
            "the archive's tables) the SQL that makes the group roles DB_operator, DB_viewer\n"
            "and DB_auditor (DB: the database's name) with their rights."),
        action("policy [--full-months F] [--masked-months M] [--mask-digits N] [--clear]",
            "Prints the retention policy; with --full-months, --masked-months or\n"
            "--mask-digits sets it for the whole archive, or for the device of --device\n"
            "(--clear takes it away). A change that would mask or delete calls at once prints\n"
            "them and needs --yes. No policy is set at first: every call is kept whole."),
        action("retention [--apply]",
            "Prints what the policy changes now (calls to mask, calls to keep only as counts\n"
            "per day); with --apply does it. Every import and every opening of the archive\n"
            "by a program that may write applies it too."),
    };
    c.options = {
        { QStringLiteral("year"),
            QStringLiteral("import (needed): year of the dump's first record, used when the dump\n"
                           "does not continue records archived before; a record whose month comes\n"
                           "before the previous record's starts the next year."),
            QStringLiteral("YEAR") },
        { QStringLiteral("from"),
            QStringLiteral("export, report, audit: from this date (YYYY-MM-DD or\n"
                           "YYYY-MM-DDThh:mm) on. copy: the archive to copy from."),
            QStringLiteral("DATE") },
        { QStringLiteral("to"),
            QStringLiteral("export, report, audit: up to this date (a date alone: to its end).\n"
                           "copy: the archive to copy into."),
            QStringLiteral("DATE") },
        { QStringLiteral("user"),
            QStringLiteral("export, report: the calls of this user number only."),
            QStringLiteral("N") },
        { QStringLiteral("separator"),
            QStringLiteral("export: the separator of the fields: ',' (the default), ';' (as\n"
                           "spreadsheets in Italian and most European languages expect) or tab."),
            QStringLiteral("SEP") },
    };
    c.options += {
        { QStringLiteral("retry"),
            QStringLiteral("pending: sends kept-back batch N to the archive now (with --yes)."),
            QStringLiteral("N") },
        { QStringLiteral("drop"),
            QStringLiteral("pending: deletes kept-back batch N for good (with --yes)."),
            QStringLiteral("N") },
        { QStringLiteral("replace"),
            QStringLiteral("categories: takes FILE's categories in place of the archive's "
                           "(with --yes).") },
        { QStringLiteral("print-sql"),
            QStringLiteral("roles: prints the SQL that makes the server's roles.") },
        { QStringLiteral("apply"),
            QStringLiteral("roles: runs that SQL on the server, as the archive's owner.\n"
                           "retention: changes the archive as printed.") },
        { QStringLiteral("full-months"),
            QStringLiteral("policy: months a call is kept whole (0 to 1200, or never)."),
            QStringLiteral("F") },
        { QStringLiteral("masked-months"),
            QStringLiteral("policy: months from the call after which only its counts per day\n"
                           "are kept (at least --full-months; never: kept masked for ever)."),
            QStringLiteral("M") },
        { QStringLiteral("mask-digits"),
            QStringLiteral("policy: the last digits masking deletes and every output hides (3 "
                           "or 4)."),
            QStringLiteral("N") },
        { QStringLiteral("clear"), QStringLiteral("policy: takes the policy away.") },
        { QStringLiteral("verify"),
            QStringLiteral("audit: checks that every line of the access log follows from the one\n"
                           "before it (exit code 11 names the first that does not).") },
        { QStringLiteral("yes"),
            QStringLiteral("Confirms pending --retry or --drop, remove-batch, categories "
                           "--replace, or a policy that masks or deletes calls at once.") },
    };
    c.options += archiveReportOptions();
    c.options += archiveAlertOptions();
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
        if (action == QLatin1String("pending"))
            return pendingBatches(run);
        if (action == QLatin1String("batches") || action == QLatin1String("remove-batch"))
            return archiveBatches(run, action == QLatin1String("remove-batch"));
        if (action == QLatin1String("categories"))
            return archiveCategories(run);
        if (action == QLatin1String("rules"))
            return archiveRules(run);
        if (action == QLatin1String("alerts"))
            return archiveAlerts(run);
        if (action == QLatin1String("audit"))
            return auditLog(run);
        if (action == QLatin1String("roles"))
            return archiveRoles(run);
        if (action == QLatin1String("policy"))
            return archivePolicy(run);
        if (action == QLatin1String("retention"))
            return archiveRetention(run);
        return exportCalls(run);
    };
    return c;
}
