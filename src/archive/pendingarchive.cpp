#include "archive/pendingarchive.h"

#include "archive/archivecopy.h"
#include "lang/extratexts.h"

#include <QDir>
#include <QFile>

namespace {

bool removePendingFile(const QString &path)
{
    bool ok = true;
    for (const char *suffix : { "", "-wal", "-shm" }) {
        const QString file = path + QLatin1String(suffix);
        if (QFile::exists(file))
            ok = QFile::remove(file) && ok;
    }
    return ok;
}

} // namespace

PendingArchive::PendingArchive(
    const QString &location, const QString &pendingPath, const CallArchive::Options &options)
    : m_location(location)
    , m_pendingPath(pendingPath)
    , m_options(options)
{
}

PendingArchiveResult PendingArchive::store(const RegisterBatch &batch)
{
    PendingArchiveResult result;
    result.pendingFile = QDir::toNativeSeparators(m_pendingPath);
    CallArchive server(m_options);
    const bool local
        = ArchiveDialect::forLocation(m_location).engine == ArchiveDialect::Engine::Sqlite;

    if (server.open(m_location)) {
        if (local || !QFile::exists(m_pendingPath)) {
            result.archived = server.addRegister(batch);
            result.complete = result.archived.complete;
            if (local || result.complete)
                return result;
            result.serverError = result.archived.error;
        } else {
            // Earlier batches first, so each device's records reach the server in order.
            CallArchive::Options reading = m_options;
            reading.readOnly = true;
            CallArchive pending(reading);
            ArchiveCopy::Result sent;
            if (!pending.open(m_pendingPath)) {
                sent.error = pending.lastError();
            } else {
                sent = ArchiveCopy::copy(pending, server);
                pending.close();
            }
            if (sent.complete) {
                result.pendingRecordsSent = sent.recordsAdded;
                // Sent whole: should the file stay behind, the next send adds nothing.
                removePendingFile(m_pendingPath);
                result.archived = server.addRegister(batch);
                result.complete = result.archived.complete;
                if (result.complete)
                    return result;
                result.serverError = result.archived.error;
            } else {
                result.serverError = sent.error;
            }
        }
    } else {
        if (local) {
            result.archived.received = batch.recordCount();
            result.archived.error = server.lastError();
            return result;
        }
        result.serverError = server.lastError();
    }

    // The server is away or refused the batch: it waits here, as safe as in any archive.
    CallArchive::Options writing = m_options;
    writing.readOnly = false;
    CallArchive pending(writing);
    if (!pending.open(m_pendingPath)) {
        result.archived = {};
        result.archived.received = batch.recordCount();
        result.archived.error = pending.lastError();
        return result;
    }
    result.archived = pending.addRegister(batch);
    result.complete = result.archived.complete;
    result.keptPending = result.complete;
    return result;
}

QString PendingArchiveResult::summary(const ExtraTexts &texts) const
{
    using K = ExtraTexts::Key;
    QString text;
    if (pendingRecordsSent > 0)
        text = texts.text(K::MessPendInviati).arg(pendingRecordsSent) + QLatin1Char(' ');
    if (keptPending)
        return text + texts.text(K::MessPendTenuti).arg(serverError.message, pendingFile)
            + QLatin1Char(' ') + archived.summary(texts);
    if (!complete && serverError.isError())
        return text
            + texts.text(K::MessPendNulla)
                  .arg(serverError.message, pendingFile, archived.error.message);
    return text + archived.summary(texts);
}

QString PendingArchiveResult::summary() const
{
    return summary(ExtraTexts());
}
