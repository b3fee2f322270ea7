// The register store: a download's or an import's records into the archive,
// each once, by the series they continue (RegisterSteps); CallArchive's
// opening and its other stores are in callarchivefacade.cpp.
#include "archive/archivekeys.h"
#include "archive/callarchive.h"

#include "archive/archivelimits.h"
#include "archive/callalerts.h"
#include "archive/callkeys.h"
#include "archive/callsummary.h"
#include "archive/entrynames.h"
#include "archive/packedcalltime.h"
#include "archive/rowinserter.h"
#include "archive/serverlocation.h"
#include "archive/sqlpart.h"
#include "lang/extratexts.h"

#include "base/logging.h"
#include "record/devicedate.h"
#include "record/recorddecoder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QSqlError>

namespace {

using K = ArchiveKey;

QString isoNow(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODate);
}

QByteArray sha256(const char *data, qint64 size)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(QByteArrayView(data, size));
    return h.result();
}

template<typename T> QVariant nullOf()
{
    return QVariant(QMetaType::fromType<T>());
}

// The columns of records a decoded record fills: a user, digits and a date
// only where it has them.
struct RecordColumns {
    QVariant user; // null: an empty record
    QVariant digits;
    QVariant year; // null: month out of range
    QVariant calledAt; // null: no real date and time
};

RecordColumns columnsOf(const DecodedCall &call)
{
    RecordColumns c { nullOf<int>(), nullOf<QString>(), nullOf<int>(), nullOf<qint64>() };
    if (!call.isCall())
        return c;
    c.user = call.user;
    c.digits = call.digits;
    switch (call.dating()) {
    case DecodedCall::Dating::NoCall:
    case DecodedCall::Dating::MonthOutOfRange:
    case DecodedCall::Dating::YearOutOfRange:
        return c;
    case DecodedCall::Dating::NoRealTime:
        c.year = call.year;
        return c;
    case DecodedCall::Dating::Dated:
        break;
    }
    c.year = call.year;
    c.calledAt
        = PackedCallTime(QDate(call.year, call.month, call.day), call.hour, call.minute).value();
    return c;
}

struct SeriesRow {
    qint64 id = 0;
    qint64 count = 0;
    QByteArray digest;
    QByteArray firstRecord;
    QVariant lastYear;
    QVariant lastMonth;
};

} // namespace

RegisterArchiveResult CallArchive::addRegister(const RegisterBatch &batch)
{
    RegisterArchiveResult result;
    result.received = batch.recordCount();
    m_error = {};
    const QString device = batch.device.isEmpty() ? defaultDevice() : batch.device;
    if (!isOpen()) {
        fail(ArchiveError::Kind::CannotOpen, phrase(K::MessArchNonAperto).arg(m_displayName));
    } else if (batch.records.size() % RegisterBatch::RecordSize != 0
        || (batch.decoded && batch.decoded->count() != batch.recordCount())) {
        fail(ArchiveError::Kind::Failed, phrase(K::MessArchRecordTroncati).arg(m_displayName));
    } else if (!refuseDevice(device) && !refuseSource(batch.sourceName)) {
        // Another program's import of the device (on SQLite: any write) is
        // waited for in steps of a few seconds, saying so at each, as long as
        // the options allow.
        const bool turns = m_options.turnWaitMs > 0;
        const QDeadlineTimer deadline(std::max(0, m_options.turnWaitMs));
        const int stepMs = turns ? std::min(m_options.waitMs, 5000) : m_options.waitMs;
        const bool sqlite = m_dialect->engine == ArchiveDialect::Engine::Sqlite;
        std::unique_ptr<PerCallAlerts> decided;
        if (turns && sqlite)
            run(QStringLiteral("PRAGMA busy_timeout = %1").arg(stepMs), phrase(K::FaseAttesa));
        for (;;) {
            m_error = {};
            result = {};
            if (begin()) {
                result = addRegisterLocked(batch, stepMs, decided);
                if (result.complete && !commit())
                    result.complete = false;
                if (!result.complete)
                    rollback();
            }
            if (result.complete || !turns || m_error.kind != ArchiveError::Kind::Locked
                || deadline.hasExpired())
                break;
            if (m_options.waiting)
                m_options.waiting(phrase(K::MessArchAttesaScrittura)
                                      .arg(ArchiveLimits::shown(device), m_displayName));
        }
        // The rules look at the new calls among those archived before, so
        // only once they are stored; they wait their turn as the import did.
        // A failure costs no call: the batch stays due, and the next opening
        // that may write raises its alerts.
        if (result.complete && result.callsAdded > 0) {
            const QDeadlineTimer alertsDeadline(std::max(0, m_options.turnWaitMs));
            CallAlerts alerts(*this);
            for (;;) {
                if (const std::optional<qint64> raised
                    = alerts.raiseForBatch(result.downloadId, decided.get())) {
                    result.alertsRaised = *raised;
                    result.alertsError.clear();
                    break;
                }
                result.alertsError = alerts.lastError().message;
                if (!turns || alerts.lastError().kind != ArchiveError::Kind::Locked
                    || alertsDeadline.hasExpired())
                    break;
                if (m_options.waiting)
                    m_options.waiting(phrase(K::MessArchAttesaScrittura)
                                          .arg(ArchiveLimits::shown(device), m_displayName));
            }
        }
        if (turns && sqlite) {
            const ArchiveError kept = m_error;
            run(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_options.waitMs),
                phrase(K::FaseAttesa));
            m_error = kept;
        }
        // A server plans the viewer's statements by what it knows of the
        // tables: after a large import (an old archive brought in, a first
        // download of years) it is told at once, not at the next automatic
        // reckoning, which may come after the window has opened. A login that
        // may not (not the tables' owner) is only warned by the server.
        if (!sqlite && result.complete && result.added >= LargeImport) {
            const ArchiveError kept = m_error;
            run(QStringLiteral("ANALYZE records, alerts, call_days"), phrase(K::FaseAttesa));
            m_error = kept;
        }
    }
    result.received = batch.recordCount();
    result.error = m_error;
    if (!result.complete) {
        result.alreadyArchived = result.added = result.callsAdded = 0;
        result.downloadId = 0;
    } else if (result.callsAdded > 0) {
        // An import may bring calls already past the policy (an old dump):
        // its device's alone, so that sites importing at once never wait
        // for each other here (an opening applies it to every device).
        applyRetentionQuietly(device);
        m_error = {};
    }
    return result;
}

// Adding a batch, step by step, inside the write addRegister holds. Each step
// returns false once something failed (lastError says what).
struct CallArchive::RegisterSteps {
    RegisterSteps(CallArchive &archive, const RegisterBatch &batch)
        : a(archive)
        , batch(batch)
        , count(batch.recordCount())
        , now(isoNow(QDateTime::currentDateTimeUtc()))
    {
    }

    CallArchive &a;
    const RegisterBatch &batch;
    const qint64 count;
    const QString now;
    RegisterArchiveResult result;
    qint64 device = 0;
    QList<SeriesRow> series; // newest first
    const SeriesRow *match = nullptr; // the series the batch repeats
    qint64 known = 0; // its leading records already archived
    qint64 seriesId = 0;
    qint64 highestBefore = 0; // the highest record id before this batch's
    std::shared_ptr<const DecodedBatch> decoded;
    // The per-call rules, decided as the calls go in (SQLite: the ids they
    // get are known); null where the rules' statements decide.
    std::unique_ptr<PerCallAlerts> perCall;

    QByteArray first() const { return batch.records.left(RegisterBatch::RecordSize); }

    bool takeDevice(int lockWaitMs)
    {
        const QString name = batch.device.isEmpty() ? defaultDevice() : batch.device;
        const std::optional<qint64> id = a.deviceId(name, true);
        if (!id || !a.lockDevice(*id, lockWaitMs))
            return false;
        device = *id;
        return true;
    }

    bool readSeries()
    {
        QSqlQuery q(a.database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT id, record_count, digest, first_record, last_year, "
                                 "last_month FROM series WHERE device_id = ? ORDER BY id DESC"));
        q.addBindValue(device);
        if (!a.exec(q, a.phrase(K::FaseLetturaSerie)))
            return false;
        while (q.next())
            series.append({ q.value(0).toLongLong(), q.value(1).toLongLong(),
                q.value(2).toByteArray(), q.value(3).toByteArray(), q.value(4), q.value(5) });
        return true;
    }

    // Whether a stored record and one of the batch are the same register
    // entry: equal, the stored one masked by retention, or either a gap (a
    // frame a dump could not give), which matches any.
    static bool sameEntry(const QByteArray &stored, const QByteArray &record)
    {
        return RegisterBatch::isGap(stored) || RegisterBatch::isGap(record)
            || Retention::sameRecord(stored, record);
    }

    // Which series these records repeat: the device sends its whole register
    // at every download until it is cleared, and old dumps may come in any order.
    bool matchSeries()
    {
        if (!findMatch())
            return false;
        result.newSeries = match == nullptr;
        result.deviceKnown = !series.isEmpty();
        known = match ? std::min(match->count, count) : 0;
        result.alreadyArchived = known;
        // A batch its download dated keeps the dates its export shows;
        // the others are dated here, by the same rule.
        decoded = batch.decoded;
        if (!decoded)
            decoded = std::make_shared<const DecodedBatch>(DecodedBatch::decode(
                batch.records, { batch.year, 0 }, QDate(), seriesEnd(), known));
        return true;
    }

    bool findMatch()
    {
        const QByteArray firstRecord = first();
        for (const SeriesRow &s : series) {
            // A series whose first call retention masked keeps it masked.
            if (s.count == 0 || count == 0 || !sameEntry(s.firstRecord, firstRecord))
                continue;
            // Whole and unmasked copies agree on their digest; record by
            // record otherwise (masked calls, gaps of a damaged dump).
            if (s.count <= count
                && sha256(batch.records.constData(), s.count * RegisterBatch::RecordSize)
                    == s.digest) {
                match = &s;
                break;
            }
            std::optional<bool> repeats = repeatsSeries(s);
            if (!repeats)
                return false;
            if (*repeats) {
                match = &s;
                break;
            }
        }
        // An empty series (a download right after a clear) goes on with whatever comes next.
        if (!match && !series.isEmpty() && series.first().count == 0)
            match = &series.first();
        return true;
    }

    // Where the matched series left off, when it had a dated call.
    std::optional<SeriesEnd> seriesEnd() const
    {
        if (!match || match->lastYear.isNull())
            return std::nullopt;
        return SeriesEnd { match->count, match->lastYear.toInt(),
            quint8(match->lastMonth.toInt()) };
    }

    // Whether the batch holds the series' records where it holds any: an
    // older, shorter copy, or a copy with gaps or masked calls.
    std::optional<bool> repeatsSeries(const SeriesRow &s)
    {
        QSqlQuery q(a.database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT raw FROM records WHERE series_id = ? ORDER BY id"));
        q.addBindValue(s.id);
        if (!a.exec(q, a.phrase(K::FaseLetturaSerie)))
            return std::nullopt;
        const qint64 common = std::min(count, s.count);
        qint64 i = 0;
        bool same = true;
        while (same && i < common && q.next())
            same = sameEntry(q.value(0).toByteArray(), batch.record(i++));
        return same && i == common;
    }

    bool startSeries()
    {
        if (match) {
            seriesId = match->id;
            return true;
        }
        QSqlQuery q(a.database());
        q.prepare(QStringLiteral("INSERT INTO series(device_id, started_at, record_count, digest, "
                                 "first_record) VALUES (?, ?, 0, ?, ?)")
            + a.m_dialect->returningId);
        q.addBindValue(device);
        q.addBindValue(now);
        q.addBindValue(sha256(nullptr, 0));
        q.addBindValue(count > 0 ? QVariant(first()) : nullOf<QByteArray>());
        if (!a.exec(q, a.phrase(K::FaseAvvioSerie)) || !q.next())
            return false;
        seriesId = q.value(0).toLongLong();
        return true;
    }

    bool recordDownload()
    {
        QSqlQuery q(a.database());
        q.prepare(QStringLiteral("INSERT INTO downloads(device_id, series_id, kind, source, "
                                 "year_given, archived_at, records_received, records_added, "
                                 "frames_skipped, frames_refused) VALUES "
                                 "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            + a.m_dialect->returningId);
        q.addBindValue(device);
        q.addBindValue(seriesId);
        q.addBindValue(batch.source == RegisterBatch::Source::Download ? QStringLiteral("download")
                                                                       : QStringLiteral("import"));
        q.addBindValue(batch.sourceName.isEmpty() ? nullOf<QString>() : QVariant(batch.sourceName));
        q.addBindValue(batch.year);
        q.addBindValue(now);
        q.addBindValue(count);
        q.addBindValue(count - known);
        q.addBindValue(batch.framesSkipped);
        q.addBindValue(batch.framesRefused);
        if (!a.exec(q, a.phrase(K::FaseRegistraAcq)) || !q.next())
            return false;
        result.downloadId = q.value(0).toLongLong();
        // Its records get ids above every id there is now: a range to take
        // them out by (other devices' imports may add theirs in between).
        const std::optional<qint64> before = highestRecord();
        if (before)
            highestBefore = *before;
        return before.has_value();
    }

    std::optional<qint64> highestRecord()
    {
        QSqlQuery q(a.database());
        if (!q.exec(QStringLiteral("SELECT MAX(id) FROM records")) || !q.next())
            return a.fail(q.lastError(), a.phrase(K::FaseRegistraAcq)), std::nullopt;
        return q.value(0).toLongLong();
    }

    // Rows of VALUES, each value bound where it stands; the per-call rules
    // look at each call as it goes in.
    bool insertInPlace(const CallKeys &keys, CallSummary::DayCounts &counts)
    {
        const int perRow = 9;
        const auto insertFor = [this, perRow](int rows) {
            QSqlQuery q(a.database());
            q.prepare(QStringLiteral("INSERT INTO records(series_id, download_id, device_id, raw, "
                                     "user_no, digits, call_year, called_at, category) VALUES ")
                + valueRows(rows, perRow));
            return q;
        };
        const int chunk = a.m_dialect->rowsPerInsert;
        QSqlQuery full = insertFor(chunk);
        for (qint64 start = known; start < count; start += chunk) {
            const int rows = int(std::min<qint64>(chunk, count - start));
            QSqlQuery partial;
            if (rows != chunk)
                partial = insertFor(rows);
            QSqlQuery &q = rows == chunk ? full : partial;
            for (int r = 0; r < rows; ++r) {
                // A view of the batch's bytes: they outlive the statement.
                const QByteArray record = QByteArray::fromRawData(
                    batch.records.constData() + (start + r) * RegisterBatch::RecordSize,
                    RegisterBatch::RecordSize);
                const RecordColumns c = columnsOf(decoded->call(start + r));
                const int at = r * perRow;
                q.bindValue(at, seriesId);
                q.bindValue(at + 1, result.downloadId);
                q.bindValue(at + 2, device);
                q.bindValue(at + 3, record);
                q.bindValue(at + 4, c.user);
                q.bindValue(at + 5, c.digits);
                q.bindValue(at + 6, c.year);
                q.bindValue(at + 7, c.calledAt);
                q.bindValue(
                    at + 8, c.user.isNull() ? nullOf<int>() : keys.keyOf(c.digits.toString()));
                if (!c.user.isNull()) {
                    ++result.callsAdded;
                    const DecodedCall &call = decoded->call(start + r);
                    counts.add(c.calledAt, call.user, call.digits);
                    if (perCall)
                        perCall->test(highestBefore + 1 + (start - known) + r, call.digits,
                            c.calledAt.isNull() ? 0 : c.calledAt.toLongLong());
                }
            }
            if (!a.exec(q, a.phrase(K::FaseAggiuntaChiamate)))
                return false;
        }
        return true;
    }

    // The new tail, many rows per statement, keyed by the categories and
    // counted per day as it goes in.
    bool addTail()
    {
        // The viewer waits until this import has committed before it keys
        // the calls again.
        if (!a.m_dialect->lockKeysShared.isEmpty()
            && !a.run(a.m_dialect->lockKeysShared, a.phrase(K::FaseLetturaCategorie)))
            return false;
        QSqlError keysError;
        const std::optional<CallKeys> keys = CallKeys::read(a.database(), &keysError);
        if (!keys)
            return a.fail(keysError, a.phrase(K::FaseLetturaCategorie));
        // Counted by the prefixes as they stand: a viewer that changes them
        // waits for this import's device first.
        QSqlError prefixesError;
        const std::optional<QStringList> prefixes
            = CallSummary::prefixes(a.database(), &prefixesError);
        if (!prefixes)
            return a.fail(prefixesError, a.phrase(K::FaseLetturaCategorie));
        CallSummary::DayCounts counts(*prefixes);
        if (a.m_dialect->engine == ArchiveDialect::Engine::Sqlite) {
            CallAlerts alerts(a);
            if (const std::optional<QString> rules = alerts.rulesText()) {
                perCall = std::make_unique<PerCallAlerts>(*rules, alerts.categories());
                if (!perCall->any())
                    perCall.reset();
            }
            a.m_error = {}; // unread rules are the statements' to apply
        }

        // A server takes the rows as one array per column; a file as rows of
        // VALUES bound in place, from a view of the batch's bytes.
        if (a.m_dialect->engine != ArchiveDialect::Engine::Sqlite) {
            RowInserter rows(a.database(), *a.m_dialect, QStringLiteral("records"),
                { { QStringLiteral("series_id"), QStringLiteral("integer") },
                    { QStringLiteral("download_id"), QStringLiteral("integer") },
                    { QStringLiteral("device_id"), QStringLiteral("integer") },
                    { QStringLiteral("raw"), QStringLiteral("bytea") },
                    { QStringLiteral("user_no"), QStringLiteral("smallint") },
                    { QStringLiteral("digits"), QStringLiteral("text") },
                    { QStringLiteral("call_year"), QStringLiteral("integer") },
                    { QStringLiteral("called_at"), QStringLiteral("bigint") },
                    { QStringLiteral("category"), QStringLiteral("smallint") } });
            for (qint64 i = known; i < count; ++i) {
                const DecodedCall &call = decoded->call(i);
                const RecordColumns c = columnsOf(call);
                if (!rows.add({ seriesId, result.downloadId, device, batch.record(i), c.user,
                        c.digits, c.year, c.calledAt,
                        c.user.isNull() ? nullOf<int>() : keys->keyOf(c.digits.toString()) }))
                    return a.fail(rows.error(), a.phrase(K::FaseAggiuntaChiamate));
                if (!c.user.isNull()) {
                    ++result.callsAdded;
                    counts.add(c.calledAt, call.user, call.digits);
                }
            }
            if (!rows.finish())
                return a.fail(rows.error(), a.phrase(K::FaseAggiuntaChiamate));
        } else if (!insertInPlace(*keys, counts)) {
            return false;
        }
        if (QSqlError e; !counts.write(a.database(), device, a.m_dialect->rowsPerInsert, &e))
            return a.fail(e, a.phrase(K::FaseConteggio));
        result.added = count - known;
        return true;
    }

    bool finishDownload()
    {
        const std::optional<qint64> after = highestRecord();
        if (!after)
            return false;
        // The pass took the ids to follow on from the highest: where they did
        // not, the rules' statements find the calls instead.
        if (*after != highestBefore + result.added)
            perCall.reset();
        QSqlQuery q(a.database());
        // Its alerts are due until the rules have looked at its calls: an
        // import whose rules cannot run leaves them to the next opening.
        q.prepare(QStringLiteral("UPDATE downloads SET calls_added = ?, first_record_id = ?, "
                                 "last_record_id = ?, alerts_due = ? WHERE id = ?"));
        q.addBindValue(result.callsAdded);
        q.addBindValue(result.added > 0 ? QVariant(highestBefore + 1) : nullOf<qint64>());
        q.addBindValue(result.added > 0 ? QVariant(*after) : nullOf<qint64>());
        q.addBindValue(result.callsAdded > 0 ? 1 : 0);
        q.addBindValue(result.downloadId);
        return a.exec(q, a.phrase(K::FaseRegistraAcq));
    }

    bool updateSeries()
    {
        if (result.added == 0 && match)
            return true;
        QSqlQuery q(a.database());
        // A series that began empty gets its first record now.
        q.prepare(
            QStringLiteral("UPDATE series SET record_count = ?, digest = ?, first_record = ?, "
                           "last_year = ?, last_month = ? WHERE id = ?"));
        q.addBindValue(count);
        q.addBindValue(sha256(batch.records.constData(), batch.records.size()));
        q.addBindValue(count > 0 ? QVariant(first()) : nullOf<QByteArray>());
        const YearStart end = decoded->end();
        const bool dated = end.monthBefore > 0;
        q.addBindValue(dated ? QVariant(end.year) : nullOf<int>());
        q.addBindValue(dated ? QVariant(int(end.monthBefore)) : nullOf<int>());
        q.addBindValue(seriesId);
        return a.exec(q, a.phrase(K::FaseAggiornaSerie));
    }
};

RegisterArchiveResult CallArchive::addRegisterLocked(
    const RegisterBatch &batch, int lockWaitMs, std::unique_ptr<PerCallAlerts> &decided)
{
    RegisterSteps steps(*this, batch);
    steps.result.complete = steps.takeDevice(lockWaitMs) && steps.readSeries()
        && steps.matchSeries() && steps.startSeries() && steps.recordDownload() && steps.addTail()
        && steps.finishDownload() && steps.updateSeries();
    decided = steps.result.complete ? std::move(steps.perCall) : nullptr;
    return steps.result;
}

std::optional<std::optional<SeriesEnd>> CallArchive::seriesEndOf(
    const QString &device, const QByteArray &records)
{
    m_error = {};
    if (!isOpen()) {
        fail(ArchiveError::Kind::CannotOpen, phrase(K::MessArchNonAperto).arg(m_displayName));
        return std::nullopt;
    }
    RegisterBatch batch;
    batch.device = device.isEmpty() ? defaultDevice() : device;
    batch.records = records;
    RegisterSteps steps(*this, batch);
    const std::optional<qint64> id = deviceId(batch.device, false);
    if (!id)
        return std::nullopt;
    if (*id == 0)
        return std::optional<SeriesEnd>();
    steps.device = *id;
    if (!steps.readSeries() || !steps.findMatch())
        return std::nullopt;
    return steps.seriesEnd();
}
