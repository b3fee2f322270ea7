// The decoded batch over any records: one call per record in place, the
// records before decodeFrom left undecoded without changing where the later
// ones' years go, a series' end followed from its place on, and a year moved
// back only as far as needed: no call after the latest day unless the first
// year allowed is reached.
// Input: the given year (1980 + byte), the month before, the series' records
// (0: none), its year (1980 + byte) and month, decodeFrom, then 16-byte records.

#include "fuzz/fuzzsupport.h"
#include "record/decodedbatch.h"
#include "record/registeryears.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    const YearStart given { 1980 + data[0], quint8(data[1] % 13) };
    std::optional<SeriesEnd> series;
    if (data[2] > 0)
        series = SeriesEnd { data[2], 1980 + data[3], quint8(1 + data[4] % 12) };
    const qint64 from = data[5];
    const QByteArray records = fuzz::bytesOf(data + 6, size - 6);
    const qint64 count = records.size() / 16;
    const QDate latest(2030, 6, 15);

    const DecodedBatch whole = DecodedBatch::decode(records, given, latest, series);
    const DecodedBatch tail = DecodedBatch::decode(records, given, latest, series, from);
    FUZZ_CHECK(whole.count() == count && tail.count() == count);
    FUZZ_CHECK(whole.end() == tail.end() && whole.start() == tail.start());
    for (qint64 i = 0; i < count; ++i) {
        const DecodedCall &a = whole.call(i);
        const DecodedCall &b = tail.call(i);
        FUZZ_CHECK(a.isCall() == (quint8(records.at(i * 16)) != 255));
        if (i < from) {
            FUZZ_CHECK(!b.isCall());
            continue;
        }
        FUZZ_CHECK(a.kind == b.kind && a.year == b.year && a.day == b.day && a.digits == b.digits);
    }
    const bool followed = whole.continued().has_value();
    FUZZ_CHECK(followed == (series && series->records <= count));
    if (followed && series->records < count) {
        // The first record after the series' goes on from its year.
        const DecodedCall &next = whole.call(series->records);
        if (next.dated)
            FUZZ_CHECK(next.year == series->year + (next.month < series->month ? 1 : 0));
    }
    if (!followed) {
        FUZZ_CHECK(whole.start().year <= given.year);
        if (whole.start().year > RegisterYears::FirstYear)
            for (qint64 i = 0; i < count; ++i) {
                const DecodedCall &c = whole.call(i);
                if (c.dated)
                    FUZZ_CHECK(c.year * 10000 + c.month * 100 + c.day <= 20300616);
            }
    }
    return 0;
}
