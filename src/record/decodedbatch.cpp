#include "record/decodedbatch.h"

#include "record/devicedate.h"
#include "record/registeryears.h"

#include <algorithm>

namespace {

// The years the first `records` records run on by from start's month, and the
// month of the last dated one among them (0: none).
std::pair<int, quint8> yearsOver(const QByteArray &records, qint64 count, quint8 monthBefore)
{
    int yearsOn = 0;
    quint8 previous = monthBefore;
    quint8 last = 0;
    for (qint64 i = 0; i < count; ++i) {
        const char *r = records.constData() + i * DecodedBatch::RecordSize;
        if (quint8(r[0]) == 255)
            continue;
        const int month = decodeMonth(quint8(r[3]));
        if (month < 1 || month > 12)
            continue;
        if (month < previous)
            ++yearsOn;
        previous = last = quint8(month);
    }
    return { yearsOn, last };
}

} // namespace

DecodedBatch DecodedBatch::decode(const QByteArray &records, YearStart given, const QDate &latest,
    const std::optional<SeriesEnd> &continued, qint64 decodeFrom)
{
    DecodedBatch b;
    b.m_records = records;
    b.m_given = given;
    const qint64 count = records.size() / RecordSize;
    const auto fitted = [&] {
        if (!latest.isValid())
            return given;
        return YearStart { RegisterYears::fittingStartYear(records, given.year, given.monthBefore,
                               RegisterYears::latestCallDay(latest)),
            given.monthBefore };
    };

    YearStart start = given;
    qint64 restartAt = -1;
    if (continued && continued->year != 0 && continued->records > 0
        && continued->records <= count) {
        b.m_continued = continued;
        restartAt = continued->records;
        // The records the series holds got their years when it was archived:
        // the ones that end on its last dated call.
        const auto [yearsOn, lastMonth] = yearsOver(records, restartAt, given.monthBefore);
        if (lastMonth == continued->month)
            start.year = continued->year - yearsOn;
        else
            start = fitted(); // masked or lost records: the series cannot tell
    } else {
        start = fitted();
    }
    b.m_start = start;
    b.m_redated = start != given;

    qint16 anno = qint16(start.year);
    RecordDecoder decoder(anno);
    decoder.setMesePrec(start.monthBefore);
    const qint64 from = std::clamp<qint64>(decodeFrom, 0, count);
    // Only the calls decoded are kept: a repeated register of a million
    // records adds none, and makes none.
    b.m_from = from;
    b.m_calls.resize(size_t(count - from));
    for (qint64 i = 0; i < count; ++i) {
        if (i == restartAt) {
            if (anno != continued->year || decoder.MesePrec() != continued->month)
                b.m_redated = true;
            anno = qint16(continued->year);
            decoder.setMesePrec(continued->month);
        }
        const char *r = records.constData() + i * RecordSize;
        if (i >= from) {
            b.m_calls[size_t(i - from)]
                = decoder.decodeCall(QByteArray::fromRawData(r, RecordSize));
            continue;
        }
        // Left undecoded: only the year and month move on, as the decoder's would.
        if (quint8(r[0]) == 255)
            continue;
        const int month = decodeMonth(quint8(r[3]));
        if (month < 1 || month > 12)
            continue;
        if (month < decoder.MesePrec())
            ++anno;
        decoder.setMesePrec(quint8(month));
    }
    b.m_end = { anno, decoder.MesePrec() };
    return b;
}
