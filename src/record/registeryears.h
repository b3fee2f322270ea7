#pragma once

#include <QByteArray>
#include <QDate>
#include <QtGlobal>

// The records carry no year: the first call gets the year the operator chose,
// and each record whose month comes before the previous one's starts the next
// year. A register that runs over a year's end, downloaded with the current
// year, would put its older calls a year ahead; these rules find the year that
// keeps every call on or before a given day.
namespace RegisterYears {

// The years a call may be given in the archive; outside them a call has no date.
inline constexpr int FirstYear = 1980;
inline constexpr int LastYear = 2100;

inline bool isStorable(int year)
{
    return year >= FirstYear && year <= LastYear;
}

// The latest starting year, startYear at most and FirstYear at least, with
// which no call of records (16-byte records back to back, decoded on from
// month mesePrec as the decoder would) falls after latest.
int fittingStartYear(
    const QByteArray &records, int startYear, quint8 mesePrec, const QDate &latest);

// The last day a call may fall on, downloaded today: the PC's clock and the
// device's may differ by a day.
inline QDate latestCallDay(const QDate &today)
{
    return today.addDays(1);
}

} // namespace RegisterYears
