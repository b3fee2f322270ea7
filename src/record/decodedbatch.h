#pragma once

#include "record/recorddecoder.h"

#include <QByteArray>
#include <QDate>
#include <optional>
#include <vector>

// Where the years of a register's records start: the year the first call gets
// and the month before it (0: none, so the first call keeps that year).
struct YearStart {
    int year = 0;
    quint8 monthBefore = 0;

    bool operator==(const YearStart &o) const
    {
        return year == o.year && monthBefore == o.monthBefore;
    }
    bool operator!=(const YearStart &o) const { return !(*this == o); }
};

// Where an archived series of a device's records left off: its first records
// records are those the batch begins with, and its last dated call fell in
// month of year. The records after them go on from there.
struct SeriesEnd {
    qint64 records = 0;
    int year = 0;
    quint8 month = 0;
};

// The records of one download or import with each call's date, worked out
// once by one rule: what the export shows, the dump holds and the archive
// stores all come from here.
//
// The rule: records that continue an archived series go on from its last
// dated call (its calls before keep the years they were archived with);
// records that start afresh begin at the year given, moved back as far as
// needed (never below FirstYear) so that no call falls after the latest day.
class DecodedBatch {
public:
    DecodedBatch() = default;

    // decodeFrom: the records before it keep their place but are not decoded
    // (call() gives no call for them): the archive, which holds them already.
    static DecodedBatch decode(const QByteArray &records, YearStart given,
        const QDate &latest = QDate(), const std::optional<SeriesEnd> &continued = std::nullopt,
        qint64 decodeFrom = 0);

    // 16 bytes per record, end to end, as they came.
    const QByteArray &records() const { return m_records; }
    qint64 count() const { return m_from + qint64(m_calls.size()); }
    // The record's call, with its year; kind says why it holds none (a
    // record before decodeFrom: none at all).
    const DecodedCall &call(qint64 i) const
    {
        static const DecodedCall undecoded;
        return i < m_from ? undecoded : m_calls[size_t(i - m_from)];
    }
    QByteArray record(qint64 i) const { return m_records.mid(i * RecordSize, RecordSize); }

    YearStart given() const { return m_given; }
    // Where the years started: given, or moved back, or taken from the series.
    YearStart start() const { return m_start; }
    // The series it continues where it took the years of the later records from it.
    std::optional<SeriesEnd> continued() const { return m_continued; }
    // The year and month after the last record: where a further download of
    // the same register goes on (monthBefore 0 when no record had a date).
    YearStart end() const { return m_end; }
    // Whether any call has another date than the years given would have made.
    bool redated() const { return m_redated; }

    static constexpr int RecordSize = 16;

private:
    QByteArray m_records;
    qint64 m_from = 0; // the first record decoded
    std::vector<DecodedCall> m_calls;
    YearStart m_given;
    YearStart m_start;
    YearStart m_end;
    std::optional<SeriesEnd> m_continued;
    bool m_redated = false;
};
