#include "record/registeryears.h"

#include "record/devicedate.h"
#include "record/recordframe.h"

#include <vector>

namespace RegisterYears {

int fittingStartYear(const QByteArray &records, int startYear, quint8 mesePrec, const QDate &latest)
{
    struct Call {
        int yearsOn; // years after the first call's
        int month;
        quint8 dayByte;
    };
    std::vector<Call> calls;
    int yearsOn = 0;
    int previous = mesePrec;
    for (qsizetype at = 0; at + RecordFrame::RecordSize <= records.size();
         at += RecordFrame::RecordSize) {
        const auto b = [&](int i) { return quint8(records.at(at + i)); };
        if (b(0) == RecordFrame::EmptyRecordMarker)
            continue;
        const int month = decodeMonth(b(3));
        if (month < 1 || month > 12)
            continue;
        if (month < previous)
            ++yearsOn;
        previous = month;
        calls.push_back({ yearsOn, month, b(2) });
    }
    const int limit = latest.year() * 10000 + latest.month() * 100 + latest.day();
    const auto anyAfter = [&](int start) {
        for (const Call &c : calls) {
            const int year = start + c.yearsOn;
            const int day = decodeDay(c.dayByte, quint8(c.month), qint16(year));
            if (year * 10000 + c.month * 100 + day > limit)
                return true;
        }
        return false;
    };
    int start = startYear;
    while (start > FirstYear && anyAfter(start))
        --start;
    return start;
}

} // namespace RegisterYears
