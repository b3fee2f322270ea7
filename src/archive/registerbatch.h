#pragma once

#include "archive/archiveerror.h"
#include "record/decodedbatch.h"

#include <QByteArray>
#include <QString>
#include <memory>

class ExtraTexts;

// The records of one download or one dump, as the archive takes them: the 16
// raw bytes of every accepted frame in the order they came (empty records too),
// the device they came from and the year the first call gets when they start a
// new series (or the calls' dates, worked out once by the download that
// wrote them to its export: the archive then stores those). A frame of a dump that could not be
// read (check byte, a user no device has) keeps its place as a gap record, so the records stay
// where the device's register has them and a damaged copy still matches a whole one.
struct RegisterBatch {
    enum class Source { Download, DumpImport };

    QString device;
    int year = 0;
    Source source = Source::Download;
    QString sourceName; // the dump file of an import
    qint64 framesSkipped = 0; // frames of a dump whose check byte failed
    // Frames of a dump whose check byte held by chance but that no device
    // sends (a user number above 32, a frame of zeros): refused, not stored
    // (a gap record in their place).
    qint64 framesRefused = 0;
    QByteArray records; // 16 bytes per record, end to end
    // The records with their calls' dates, where the batch's maker worked them
    // out (a download); else the archive does, by the same rule.
    std::shared_ptr<const DecodedBatch> decoded;

    // The records and the dates of a decoded batch.
    void setDecoded(std::shared_ptr<const DecodedBatch> batch)
    {
        year = batch->start().year;
        records = batch->records();
        decoded = std::move(batch);
    }

    // Takes the record of an accepted frame (its first 16 bytes; the check byte
    // is not kept). False for a frame shorter than a record.
    bool addFrame(const QByteArray &frame);
    // The place of a frame that could not be read: an empty record (user 255,
    // no call) whose other bytes no device writes.
    static QByteArray gapRecord() { return QByteArray(1, char(0xFF)) + QByteArray(15, char(0xEE)); }
    static bool isGap(const QByteArray &record) { return record == gapRecord(); }
    void addGap() { records += gapRecord(); }
    qint64 recordCount() const { return records.size() / RecordSize; }
    QByteArray record(qint64 i) const { return records.mid(i * RecordSize, RecordSize); }

    static constexpr int RecordSize = 16;
};

// What the archive made of a batch. complete is the one answer that matters to
// a caller about to clear the device: true only when the whole batch is in the
// archive (newly added or already there), after the commit.
struct RegisterArchiveResult {
    bool complete = false;
    ArchiveError error;

    qint64 received = 0; // records in the batch
    qint64 alreadyArchived = 0; // the leading records the archive held already
    qint64 added = 0; // records added (empty ones included)
    qint64 callsAdded = 0; // of which calls
    bool newSeries = false; // the batch did not continue what the device sent before
    bool deviceKnown = false; // the archive held records of this device before
    qint64 downloadId = 0;
    // The alerts the archive's rules raised on the calls added (after the
    // commit: a failure there leaves the calls archived, and says why).
    qint64 alertsRaised = 0;
    QString alertsError;

    // One line for the log: what was added, or that nothing was archived and
    // why; in the language of texts, or in English.
    QString summary(const ExtraTexts &texts) const;
    QString summary() const;
};
