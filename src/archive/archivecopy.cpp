/*
 * Copies one call archive into another, device by device: the records series by series, then the
 * rights sets, then the names. run() holds a snapshot of the source and calls copyDevice(), which
 * feeds copySeries(); the target is written through CallArchive's own methods. The steps share one
 * result, and a step that fails stores its error there and returns false, which ends the whole
 * copy. Rights sets and names are compared with the target's first, so a repeated copy does not
 * write equal ones again.
 */
#include "archive/archivecopy.h"

#include "lang/extratexts.h"

#include "archive/archivekeys.h"
#include "archive/callarchive.h"
#include "archive/sqlpart.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

struct Copier {
    ArchiveSession from;
    CallArchive &to;
    ArchiveCopy::Result result;

    bool failed(const ArchiveError &error)
    {
        result.error = error;
        return false;
    }

    bool sourceFailed(const QSqlQuery &q)
    {
        ArchiveError e;
        e.kind = from.connection.dialect().classify(q.lastError());
        // An error the dialect puts in no class still has to count as a failure, and kind None
        // would say there was none.
        if (e.kind == ArchiveError::Kind::None)
            e.kind = ArchiveError::Kind::Failed;
        e.message = QStringLiteral("The call archive %1 could not be read (%2)")
                        .arg(from.connection.displayName(), q.lastError().text().trimmed());
        return failed(e);
    }

    // One series as one batch: the target recognises the records it holds and
    // adds only the rest.
    bool copySeries(const QString &device, int year, const QByteArray &records)
    {
        // Also reached on the first row of a device, when no series has been gathered yet.
        if (records.isEmpty())
            return true; // a series cleared and never filled adds nothing
        RegisterBatch batch;
        batch.device = device;
        batch.year = year;
        batch.source = RegisterBatch::Source::DumpImport;
        batch.sourceName = QStringLiteral("copy of %1").arg(from.connection.displayName());
        batch.records = records;
        const RegisterArchiveResult r = to.addRegister(batch);
        // Checked before the counts are added, so a batch that broke off leaves the totals as they
        // were.
        if (!r.complete)
            return failed(r.error);
        result.recordsReceived += r.received;
        result.recordsAdded += r.added;
        result.callsAdded += r.callsAdded;
        return true;
    }

    bool copyDevice(qint64 deviceId, const QString &device)
    {
        // The year each series started with is the one given to its first download.
        QHash<qint64, int> yearOf;
        {
            QSqlQuery q(from.connection.database());
            q.setForwardOnly(true);
            // The download with the lowest id counts as the first. A series without downloads
            // gives NULL, read as year 0.
            if (!SqlPart {
                    QStringLiteral("SELECT s.id, (SELECT d.year_given FROM downloads d WHERE "
                                   "d.series_id = s.id ORDER BY d.id LIMIT 1) FROM series s "
                                   "WHERE s.device_id = ?"),
                    { deviceId } }
                     .run(q))
                return sourceFailed(q);
            while (q.next())
                yearOf.insert(q.value(0).toLongLong(), q.value(1).toInt());
        }
        {
            // Every record of the device in one read, a series after the
            // other, each in archive order: no read of the archive per series.
            QSqlQuery q(from.connection.database());
            q.setForwardOnly(true);
            if (!SqlPart { QStringLiteral("SELECT series_id, raw FROM records WHERE device_id = ? "
                                          "ORDER BY series_id, id"),
                    { deviceId } }
                     .run(q))
                return sourceFailed(q);
            qint64 series = -1;
            QByteArray records;
            while (q.next()) {
                const qint64 id = q.value(0).toLongLong();
                // Rows of series 4, 4, 7 send nothing at the first row, series 4 when 7 appears,
                // and series 7 after the loop. This needs the order by series_id: mixed rows would
                // split a series into several batches.
                if (id != series) {
                    if (!copySeries(device, yearOf.value(series), records))
                        return false;
                    records.clear();
                    series = id;
                }
                records += q.value(1).toByteArray();
            }
            // next() returns false at the end and on an error alike. Tested before the last batch
            // goes out, so a series cut short by a failed read is not sent.
            if (q.lastError().isValid())
                return sourceFailed(q);
            if (!copySeries(device, yearOf.value(series), records))
                return false;
        }

        // Read in full first, so the source query is finished before the target is written.
        QList<QPair<QString, QString>> sets; // stored at, content
        {
            QSqlQuery q(from.connection.database());
            q.setForwardOnly(true);
            if (!SqlPart { QStringLiteral("SELECT stored_at, content FROM rights_sets WHERE "
                                          "device_id = ? ORDER BY id"),
                    { deviceId } }
                     .run(q))
                return sourceFailed(q);
            while (q.next())
                sets.append({ q.value(0).toString(), q.value(1).toString() });
        }
        for (const auto &[storedAt, content] : sets) {
            QSqlQuery q(to.database());
            // Matched by the device's name, as a device's id in the source says nothing about its
            // id in the target.
            if (!SqlPart { QStringLiteral("SELECT COUNT(*) FROM rights_sets r JOIN devices d ON "
                                          "d.id = r.device_id WHERE d.name = ? AND r.stored_at = ? "
                                          "AND r.content = ?"),
                    { device, storedAt, content } }
                     .run(q)
                || !q.next()) {
                // This read is on the target, so sourceFailed() would name the wrong archive.
                ArchiveError e;
                e.kind = ArchiveError::Kind::Failed;
                e.message = QStringLiteral("The call archive %1 could not be read (%2)")
                                .arg(to.displayName(), q.lastError().text().trimmed());
                return failed(e);
            }
            if (q.value(0).toLongLong() > 0)
                continue;
            if (!to.storeRightsSet(device, content, QDateTime::fromString(storedAt, Qt::ISODate)))
                return failed(to.lastError());
            ++result.rightsSetsAdded;
        }

        // The names last: a rights set copied above brings its own.
        // Each name with the day it holds from, as the source has it.
        RightsStore source(from.connection, from.texts);
        const std::optional<QList<EntryName>> names = source.entryNameHistory(device);
        if (!names)
            return failed(source.lastError());
        // An empty history leaves the target's names alone, and an equal one is not written again.
        if (!names->isEmpty() && names != to.entryNameHistory(device)
            && !to.setEntryNameHistory(*names, device))
            return failed(to.lastError());
        return true;
    }

    bool run()
    {
        // The source as it stood at the start, whatever is imported into it
        // meanwhile: a series read whole, its records all of one state.
        const ReadSnapshot snapshot(from.connection.database());
        QList<QPair<qint64, QString>> devices;
        // Declared after the snapshot, so it is destroyed before the snapshot is.
        QSqlQuery q(from.connection.database());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT id, name FROM devices ORDER BY id")))
            return sourceFailed(q);
        while (q.next())
            devices.append({ q.value(0).toLongLong(), q.value(1).toString() });
        // Stops at the first device that fails; the count holds those copied whole.
        for (const auto &[id, name] : devices) {
            if (!copyDevice(id, name))
                return false;
            ++result.devices;
        }
        return true;
    }
};

} // namespace

ArchiveCopy::Result ArchiveCopy::copy(ArchiveSession from, CallArchive &to)
{
    Copier c { from, to, {} };
    c.result.complete = c.run();
    return c.result;
}

QString ArchiveCopy::Result::summary(const ExtraTexts &texts) const
{
    using K = ArchiveKey;
    // Each arg() fills the lowest numbered placeholder left, so the numbers in a translated text
    // must keep the meaning of this order.
    const QString counts = texts.text(K::MessCopiaConti)
                               .arg(devices)
                               .arg(recordsReceived)
                               .arg(recordsAdded)
                               .arg(callsAdded)
                               .arg(rightsSetsAdded);
    if (complete)
        return texts.text(K::MessCopiato).arg(counts);
    // Both texts go in with one call, so a % sign in the error message is not taken for a
    // placeholder.
    return texts.text(K::MessCopiaFermata).arg(error.message, counts);
}
