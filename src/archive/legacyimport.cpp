/*
 * Brings old register downloads, dumps and exports, into a call archive one at a time, oldest
 * first. Planning sorts the files into steps and pairs a dump with the export beside it; a step
 * then reads its file, stores the records and adds rows to the report. A paired export is compared
 * with its dump, and is stored itself only when the dump cannot be used. The records last stored
 * are kept in m_previous, so that the next download can continue them, which is why the order of
 * the steps matters. Planning comes before stepping, and stopping reports the steps not yet begun.
 */
#include "archive/legacyimport.h"
#include "archive/archivekeys.h"

#include "archive/callarchive.h"
#include "archive/dumpfile.h"
#include "base/exportpaths.h"
#include "lang/exporttitles.h"
#include "record/cifredtmf.h"
#include "record/recordframe.h"
#include "record/registeryears.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <algorithm>
#include <cstring>

namespace {

using K = ArchiveKey;
constexpr int Size = RecordFrame::RecordSize;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

quint8 byteAt(const QByteArray &records, qsizetype record, int i)
{
    return quint8(records.at(record * Size + i));
}

bool isCall(const QByteArray &records, qsizetype i)
{
    return byteAt(records, i, 0) != RecordFrame::EmptyRecordMarker;
}

// The view is made without copying and is used only during this call. The loops below ask this
// apart from isCall, because a gap may stand for a lost call while an empty record does not.
bool isGap(const QByteArray &records, qsizetype i)
{
    return RegisterBatch::isGap(QByteArray::fromRawData(records.constData() + i * Size, Size));
}

// The same call in two records: what a dump holds and what its export kept
// (the digits as read, the day of February one off where the two programs
// took another year).
bool sameCall(const QByteArray &a, qsizetype i, const QByteArray &b, qsizetype j)
{
    const auto x = [&](int k) { return byteAt(a, i, k); };
    const auto y = [&](int k) { return byteAt(b, j, k); };
    // With the counts equal, x(1) serves as the number of digits for both records.
    if (x(0) != y(0) || x(1) != y(1))
        return false;
    for (int k = 0; k < x(1); ++k) {
        // Past the 20th digit the reading wraps to the start of the record: digit 20 is the high
        // nibble of byte 0.
        const int at = (6 + k / 2) % Size;
        const int nx = k % 2 == 0 ? x(at) >> 4 : x(at) & 0x0F;
        const int ny = k % 2 == 0 ? y(at) >> 4 : y(at) & 0x0F;
        // Symbols are compared instead of nibbles, so two nibbles that the table shows as the same
        // symbol count as equal. An export holds nothing but the symbol.
        if (CifreDTMF[nx] != CifreDTMF[ny])
            return false;
    }
    const int mx = 13 - x(3), my = 13 - y(3);
    const bool dx = mx >= 1 && mx <= 12, dy = my >= 1 && my <= 12;
    // If one of the months is out of range, the records agree only when both are; their other date
    // bytes are not compared.
    if (!dx || !dy)
        return dx == dy;
    // 10 February is stored as 29 - 10 + 1 = 20 in a leap year and as 19 in another, so there a
    // difference of one is the same day. In other months the day byte must be equal.
    return mx == my && x(4) == y(4) && x(5) == y(5)
        && (x(2) == y(2) || (mx == 2 && std::abs(int(x(2)) - int(y(2))) == 1));
}

// Turns a number of leading records into the number of calls among them. A first beyond the end is
// cut to the records there are.
qint64 callsIn(const QByteArray &records, qint64 first)
{
    qint64 n = 0;
    for (qint64 i = 0; i < std::min<qint64>(first, records.size() / Size); ++i)
        n += isCall(records, i) ? 1 : 0;
    return n;
}

// Which file holds what: an export by its first line, anything else is
// looked at as a dump when its turn comes.
bool looksLikeExport(const QString &path, const QList<QStringList> &titles)
{
    // A file that cannot be opened is reported as no export, so it is planned as a dump and its
    // step gives the reason. The title line has to fit in the first 4096 bytes.
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    return ExportFile::hasTitles(f.read(4096), titles);
}

} // namespace

LegacyImport::LegacyImport(Options options)
    : m_options(std::move(options))
{
    // Options left out are filled in before they are used: the year limits need a valid today, and
    // without titles no file would be recognised as an export.
    if (!m_options.today.isValid())
        m_options.today = QDate::currentDate();
    if (m_options.titles.isEmpty())
        m_options.titles = { ExportFile::builtInTitles() };
}

QStringList LegacyImport::filesOf(const QStringList &paths, QStringList *missing)
{
    QStringList files;
    for (const QString &p : paths) {
        const QFileInfo info(p);
        if (info.isDir()) {
            // Hidden files (a folder's thumbnails, its settings) are no downloads.
            QDirIterator it(p, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            QStringList inside;
            while (it.hasNext())
                inside.append(it.next());
            // The directory iterator promises no order, so the files of a folder are sorted to
            // give the same list each time.
            inside.sort();
            files += inside;
        } else if (info.exists()) {
            files.append(p);
        } else if (missing) {
            missing->append(p);
        }
    }
    // A file named twice, or found in a folder named as well, is taken once.
    QStringList once;
    QStringList seen;
    for (const QString &f : files) {
        // Compared as absolute paths, so a relative and a full spelling of one path are the same
        // file. The spelling met first is the one kept.
        const QString key = QFileInfo(f).absoluteFilePath();
        if (!seen.contains(key)) {
            seen.append(key);
            once.append(f);
        }
    }
    return once;
}

void LegacyImport::plan(const QStringList &files)
{
    m_steps.clear();
    m_rows.clear();
    m_next = 0;
    QList<Step> exports, others;
    for (const QString &f : files) {
        Step s;
        s.path = f;
        s.modified = QFileInfo(f).lastModified();
        s.kind = looksLikeExport(f, m_options.titles) ? Kind::Export : Kind::Dump;
        (s.kind == Kind::Export ? exports : others).append(s);
    }
    // The old program names the dump after its export: the pair of one download.
    for (Step &d : others) {
        const QString dump = QFileInfo(d.path).absoluteFilePath();
        for (int i = 0; i < exports.size(); ++i) {
            const QString beside
                = CallExport::dumpPathFor(QFileInfo(exports.at(i).path).absoluteFilePath());
            if (beside.compare(dump, Qt::CaseInsensitive) == 0) {
                // Taking the export out of the list keeps it from becoming a step of its own or
                // the partner of a second dump. The indexes have shifted after that, so the loop
                // must end here.
                d.partner = exports.takeAt(i).path;
                break;
            }
        }
    }
    m_steps = others + exports;
    // Oldest first, because store compares each download with the one stored before it. Files of
    // equal time go by path. A pair is placed by the time of its dump.
    std::stable_sort(m_steps.begin(), m_steps.end(), [](const Step &a, const Step &b) {
        return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
    });
}

QString LegacyImport::nextName() const
{
    return atEnd() ? QString() : shown(m_steps.at(m_next).path);
}

int LegacyImport::startYear(const QByteArray &records, const QDateTime &modified) const
{
    // A day's grace: the PC's clock and the device's may differ.
    const QDate latest = RegisterYears::latestCallDay(m_options.today);
    // A year that was given is the starting point, and the file's own time then plays no part in
    // the limit.
    if (m_options.year)
        return RegisterYears::fittingStartYear(records, *m_options.year, 0, latest);
    // Without a given year the file's time is used twice: its year is the first guess, and its day
    // limits how late a call may be, unless today's limit is earlier.
    const QDate written = std::min(RegisterYears::latestCallDay(modified.date()), latest);
    return RegisterYears::fittingStartYear(
        records, std::min(modified.date().year(), RegisterYears::LastYear), 0, written);
}

// Gives nothing both for a file that cannot be read and for one that is no dump; *why is set in
// both cases, so the pointer must not be null. No row is added here; that is left to step.
std::optional<LegacyImport::Taken> LegacyImport::takeDump(const Step &s, QString *why)
{
    QString error;
    std::optional<DumpFile::Contents> c = DumpFile::read(s.path, &error, m_options.texts);
    if (!c) {
        *why = error;
        return std::nullopt;
    }
    if (!c->notADump.isEmpty()) {
        *why = c->notADump;
        return std::nullopt;
    }
    Taken t;
    // Only the batch is moved out; the frame and trailing byte counts are still read from the
    // contents below.
    t.batch = std::move(c->batch);
    t.row.file = shown(s.path);
    t.row.kind = Kind::Dump;
    // A few frames a damaged copy could not give are said, as for one dump.
    t.row.linesRefused = t.batch.framesSkipped + t.batch.framesRefused;
    const ExtraTexts &x = m_options.texts;
    t.read = x.text(ArchiveKey::CtlLettiFrame).arg(t.row.file).arg(c->frames);
    if (t.batch.framesSkipped > 0)
        t.read += x.text(ArchiveKey::CtlFrameSaltati).arg(t.batch.framesSkipped);
    if (t.batch.framesRefused > 0)
        t.read += x.text(ArchiveKey::CtlFrameRifiutati).arg(t.batch.framesRefused);
    if (c->trailingBytes > 0)
        t.read += x.text(ArchiveKey::CtlByteFinali).arg(c->trailingBytes);
    return t;
}

// A failure adds its own row to rows before returning nothing, so the caller must not report it
// again. On success the row travels in the result and is added once the records have been stored.
std::optional<LegacyImport::Taken> LegacyImport::takeExport(
    const QString &path, const QDateTime &modified, QList<Row> &rows)
{
    Row row;
    row.file = shown(path);
    row.kind = Kind::Export;
    QString error;
    const std::optional<ExportFile::Contents> c
        = ExportFile::read(path, m_options.titles, &error, m_options.texts);
    if (!c || !c->notAnExport.isEmpty()) {
        row.kind = Kind::Unknown;
        row.notes.append(c ? m_options.texts.text(K::MessImpNeDumpNeExport).arg(row.file) : error);
        rows.append(row);
        return std::nullopt;
    }
    Taken t;
    t.row = row;
    noteRefused(t.row, *c);
    // The day of February the records keep follows the year they get.
    const int guess = m_options.year ? *m_options.year
                                     : std::min(modified.date().year(), RegisterYears::LastYear);
    // The year can be fitted only to finished records, yet February's day byte depends on the
    // year. So they are built with a guess, fitted, and built again if the year moved: 28 February
    // is 29 - 28 + 1 = 2 in 2024 but 1 in 2023.
    t.batch.records = ExportFile::records(c->calls, guess);
    const int fitted = startYear(t.batch.records, modified);
    if (fitted != guess)
        t.batch.records = ExportFile::records(c->calls, fitted);
    t.batch.source = RegisterBatch::Source::DumpImport;
    t.batch.sourceName = t.row.file;
    t.read = m_options.texts.text(K::CtlLetteChiamate).arg(t.row.file).arg(c->calls.size());
    return t;
}

void LegacyImport::noteRefused(Row &row, const ExportFile::Contents &c) const
{
    // A file of anything but calls says its first lines, and how many more.
    constexpr qsizetype Said = 20;
    // The full number is kept here even though the notes are cut short: 25 refused lines give 20
    // notes and one more that speaks of the other 5.
    row.linesRefused = c.refused.size();
    for (qsizetype i = 0; i < std::min(Said, c.refused.size()); ++i)
        row.notes.append(m_options.texts.text(K::MessImpRiga)
                             .arg(row.file)
                             .arg(c.refused.at(i).number)
                             .arg(c.refused.at(i).why));
    if (c.refused.size() > Said)
        row.notes.append(
            m_options.texts.text(K::MessImpAltreRighe).arg(row.file).arg(c.refused.size() - Said));
}

// Walks through the dump and its export side by side and adds one row saying whether they agree.
// Nothing is stored; checkedOnly marks the row for cells.
void LegacyImport::checkExport(const QString &path, const QByteArray &dump, QList<Row> &rows)
{
    Row row;
    row.file = shown(path);
    row.kind = Kind::Export;
    row.checkedOnly = true;
    QString error;
    const std::optional<ExportFile::Contents> c
        = ExportFile::read(path, m_options.titles, &error, m_options.texts);
    if (!c) {
        row.notes.append(error);
        rows.append(row);
        return;
    }
    noteRefused(row, *c);
    // A frame the dump could not give may be any one line of the export.
    const QByteArray lines = ExportFile::records(c->calls, 2001);
    const qint64 records = dump.size() / Size;
    const qint64 calls = c->calls.size();
    // j is the export line expected next. gapsBehind counts the gaps passed in the dump that have
    // not yet been used to explain an export line without a counterpart.
    qint64 j = 0, gapsBehind = 0;
    bool agrees = true;
    for (qint64 i = 0; i < records && agrees; ++i) {
        if (isGap(dump, i)) {
            ++gapsBehind;
            continue;
        }
        if (!isCall(dump, i))
            continue;
        // Each gap allows one export line to be skipped. With A, gap, C in the dump and A, B, C in
        // the export, B does not match C, uses up the gap, and C then matches. If the lost frame
        // was no call, C matches at once and the allowance remains.
        while (j < calls && gapsBehind > 0 && !sameCall(dump, i, lines, j)) {
            ++j;
            --gapsBehind;
        }
        // The note names the export line that differs, or the one after the last when the export
        // has run out, and the dump's record counted from 1.
        if (j >= calls || !sameCall(dump, i, lines, j)) {
            row.notes.append(m_options.texts.text(K::MessImpNonConcorda)
                                 .arg(row.file)
                                 .arg(j < calls ? c->calls.at(j).number : c->lines + 1)
                                 .arg(i + 1));
            agrees = false;
        }
        ++j;
    }
    // Lines left over are accepted as long as the remaining gaps can account for them; beyond that
    // the export holds calls the dump does not.
    if (agrees && calls - j > gapsBehind) {
        row.notes.append(m_options.texts.text(K::MessImpNonConcorda)
                             .arg(row.file)
                             .arg(c->calls.at(j).number)
                             .arg(records + 1));
        agrees = false;
    }
    // Refused lines were not compared with anything, so an export that has some is not whole even
    // when the others agree.
    row.whole = agrees && c->refused.isEmpty();
    rows.append(row);
}

// Chooses the records to store for cur, given those stored before. If both hold the same calls but
// differ in bytes, as a dump and an export do, the result keeps the bytes of prev for the shared
// part; otherwise cur is returned as it is.
QByteArray LegacyImport::continuing(const QByteArray &prev, const QByteArray &cur)
{
    // When one is the exact beginning of the other there is nothing to reconcile, and cur can be
    // used directly.
    const qsizetype common = std::min(prev.size(), cur.size());
    if (prev.isEmpty() || cur.isEmpty()
        || std::memcmp(prev.constData(), cur.constData(), common) == 0)
        return cur;
    const qsizetype np = prev.size() / Size, nc = cur.size() / Size;
    qsizetype i = 0, j = 0;
    for (;;) {
        while (i < np && !isCall(prev, i))
            ++i;
        // All calls of prev were found, so what cur has beyond them is appended. With A, empty, B
        // before and A, B, C now, the result is A, empty, B, C.
        if (i == np)
            return prev + cur.mid(j * Size);
        // Empty records are skipped, but a gap is not: it is paired with the next call of prev,
        // since it may be that very call.
        while (j < nc && !isCall(cur, j) && !isGap(cur, j))
            ++j;
        // cur ended first, so it is an earlier state of the same register: prev is cut just before
        // the first call that cur does not have.
        if (j == nc)
            return prev.left(i * Size);
        // One differing call is enough to treat cur as a register of its own.
        if (!isGap(cur, j) && !sameCall(prev, i, cur, j))
            return cur;
        ++i;
        ++j;
    }
}

// The line is kept in the row for the report and also passed on at once when a callback is set.
void LegacyImport::say(Row &row, const QString &line) const
{
    row.said.append(line);
    if (m_options.say)
        m_options.say(line);
}

// Stores one download and fills in its row. The row carries the outcome, including archiveFailed
// and the notes; the return value tells whether the records were stored completely.
bool LegacyImport::store(const ArchiveFor &archiveFor, Taken &t, const QDateTime &modified)
{
    RegisterBatch &batch = t.batch;
    batch.device = m_options.device;
    // This must come before the year is fitted: the year has to suit the first record of what is
    // actually stored, and that may come from the previous download.
    batch.records = continuing(m_previous, batch.records);
    batch.year = startYear(batch.records, modified);
    const ExtraTexts &x = m_options.texts;
    if (m_options.year && batch.year != *m_options.year)
        say(t.row, x.text(ArchiveKey::MessAnnoSpostato).arg(batch.year));
    QString why;
    // The archive is asked for only once there is something to store, so files that turn out
    // unusable do not cause it to be opened.
    CallArchive *opened = archiveFor(why);
    if (!opened) {
        t.row.archiveFailed = true;
        t.row.notes.append(why);
        return false;
    }
    CallArchive &archive = *opened;
    say(t.row,
        t.read
            + x.text(ArchiveKey::CtlImportaIn)
                  .arg(archive.displayName(),
                      batch.device.isEmpty() ? archive.defaultDevice() : batch.device));
    const RegisterArchiveResult result = archive.addRegister(batch);
    say(t.row, result.summary(x));
    // Returning here leaves m_previous as it was, so the next download is still compared with the
    // last one stored completely.
    if (!result.complete) {
        t.row.archiveFailed = true;
        t.row.notes.append(x.text(K::MessImpNonArchiviato).arg(t.row.file, result.error.message));
        return false;
    }
    t.row.stored = true;
    say(t.row, x.text(ArchiveKey::CtlArchiviatoGruppo).arg(result.downloadId));
    t.row.callsNew = result.callsAdded;
    // alreadyArchived covers records, empty ones and gaps included; the row reports calls.
    t.row.callsKnown = callsIn(batch.records, result.alreadyArchived);
    t.row.downloadId = result.downloadId;
    t.row.alertsRaised = result.alertsRaised;
    // The calls are stored by now, so this marks the row as failed but does not stop: the years
    // are still looked up and m_previous still moves on.
    if (!result.alertsError.isEmpty()) {
        t.row.archiveFailed = true;
        t.row.notes.append(result.alertsError);
    }
    if (result.callsAdded > 0) {
        // Through the batch's range of ids: the records have no index by batch.
        QSqlQuery q(archive.database());
        q.prepare(QStringLiteral(
            "SELECT MIN(r.call_year), MAX(r.call_year) FROM downloads d JOIN records r ON r.id "
            "BETWEEN d.first_record_id AND d.last_record_id AND r.download_id = d.id "
            "WHERE d.id = ?"));
        q.addBindValue(result.downloadId);
        // The aggregates give a row of NULLs when no year is found; the row's years are then left
        // untouched, as they are when the query fails.
        if (q.exec() && q.next() && !q.value(0).isNull()) {
            t.row.firstYear = q.value(0).toInt();
            t.row.lastYear = q.value(1).toInt();
        }
    }
    m_previous = batch.records;
    return true;
}

void LegacyImport::step(const ArchiveFor &archive)
{
    if (atEnd())
        return;
    // The step is copied and m_next moved on before any work, so every way out below leaves this
    // step finished and the next call goes on to the following one.
    const Step s = m_steps.at(m_next++);
    const auto refuse = [this](const QString &path, Kind kind, const QString &why) {
        Row row;
        row.file = shown(path);
        row.kind = kind;
        row.notes.append(why);
        m_rows.append(row);
    };
    // A time after today is no time the file was written at.
    if (!m_options.year && s.modified.date() > RegisterYears::latestCallDay(m_options.today)) {
        for (const QString &p : { s.path, s.partner })
            if (!p.isEmpty())
                refuse(p, p == s.path ? s.kind : Kind::Export,
                    m_options.texts.text(K::MessImpFuturo)
                        .arg(shown(p), s.modified.date().toString(Qt::ISODate)));
        return;
    }
    // The comparison with the export is made before the dump is stored, but its row is held back
    // here so that it follows the dump's in the report.
    QList<Row> after;
    std::optional<Taken> t;
    if (s.kind == Kind::Dump) {
        QString why;
        t = takeDump(s, &why);
        if (!t) {
            // Without a dump, its export is what there is of the download.
            refuse(s.path, Kind::Unknown,
                s.partner.isEmpty()
                    ? m_options.texts.text(K::MessImpNeDumpNeExport).arg(shown(s.path)) + u' ' + why
                    : why);
            if (s.partner.isEmpty())
                return;
            // The partner is stored with the dump's time, which was the one checked above and the
            // one the steps were sorted by.
            t = takeExport(s.partner, s.modified, m_rows);
        } else if (!s.partner.isEmpty()) {
            checkExport(s.partner, t->batch.records, after);
        }
    } else {
        t = takeExport(s.path, s.modified, m_rows);
    }
    if (t) {
        store(archive, *t, s.modified);
        // Any note keeps a row from being whole, so an export with refused lines is not. Frames a
        // dump could not give appear only in linesRefused and do not prevent it.
        t->row.whole = t->row.stored && !t->row.archiveFailed && t->row.notes.isEmpty();
        m_rows.append(t->row);
    }
    m_rows += after;
}

// Gives the files of the remaining steps, partners included, a row with a note, so that the report
// accounts for them. m_next ends at steps().
void LegacyImport::stop()
{
    for (; m_next < steps(); ++m_next) {
        const Step &s = m_steps.at(m_next);
        for (const QString &p : { s.path, s.partner }) {
            if (p.isEmpty())
                continue;
            Row row;
            row.file = shown(p);
            row.kind = p == s.path ? s.kind : Kind::Export;
            row.notes.append(m_options.texts.text(K::MessImpFermato).arg(row.file));
            m_rows.append(row);
        }
    }
}

// True when there are no rows, as nothing has failed to be whole.
bool LegacyImport::allWhole() const
{
    return std::all_of(m_rows.begin(), m_rows.end(), [](const Row &r) { return r.whole; });
}

bool LegacyImport::anyArchiveFailure() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const Row &r) { return r.archiveFailed; });
}

QStringList LegacyImport::columnTitles(const ExtraTexts &texts)
{
    return { texts.text(K::TitImpFile), texts.text(K::TitImpTipo), texts.text(K::TitImpNuove),
        texts.text(K::TitImpGia), texts.text(K::TitImpRifiutate), texts.text(K::TitImpAnni) };
}

// The cells must keep the order of columnTitles, and columns 2 to 4 must stay the numbers, as
// table aligns them by position.
QStringList LegacyImport::cells(const Row &r, const ExtraTexts &texts)
{
    QString kind;
    switch (r.kind) {
    case Kind::Dump:
        kind = texts.text(K::NomeImpDump);
        break;
    case Kind::Export:
        kind = texts.text(r.checkedOnly ? K::NomeImpVerificato : K::NomeImpExport);
        break;
    case Kind::Unknown:
        kind = texts.text(K::NomeImpNessuno);
        break;
    }
    QString years;
    // Calls from 2019 to 2021 show as 2019-2021 and those of a single year as 2020. A stored
    // download without new calls has no years and leaves the cell empty, as does an export that
    // was only checked.
    if (r.firstYear > 0)
        years = r.firstYear == r.lastYear
            ? QString::number(r.firstYear)
            : QStringLiteral("%1-%2").arg(r.firstYear).arg(r.lastYear);
    else if (!r.stored && !r.checkedOnly)
        years = texts.text(K::NomeImpNonArchiviato);
    return { r.file, kind, QString::number(r.callsNew), QString::number(r.callsKnown),
        QString::number(r.linesRefused), years };
}

QString LegacyImport::table(const QList<Row> &rows, const ExtraTexts &texts)
{
    QList<QStringList> lines { columnTitles(texts) };
    for (const Row &r : rows)
        lines.append(cells(r, texts));
    // The widths are taken over the titles and all rows before the first line is put together,
    // counted in QString characters.
    QList<int> widths(lines.first().size(), 0);
    for (const QStringList &l : lines)
        for (int c = 0; c < l.size(); ++c)
            widths[c] = std::max(widths.at(c), int(l.at(c).size()));
    QString out;
    for (const QStringList &l : lines) {
        QString line;
        for (int c = 0; c < l.size(); ++c) {
            // Numbers to the right, words to the left.
            const bool numeric = c >= 2 && c <= 4;
            // Comparing addresses picks out the title line, whose cells are set to the left even
            // above the numbers.
            const QString cell = numeric && &l != &lines.first()
                ? l.at(c).rightJustified(widths.at(c))
                : l.at(c).leftJustified(widths.at(c));
            line += (c > 0 ? QStringLiteral("  ") : QString()) + cell;
        }
        // Trimming removes the padding after the last column.
        out += line.trimmed() + u'\n';
    }
    return out;
}
