#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>
#include <array>
#include <optional>

// The device counts every date field down (month 13 - month, day days-of-month
// - day + 1, ...): the clock frame encodes with these rules, the call register
// decodes with them.

// Days of month Mese in year Anno (Gregorian leap years); 0 for a month above 12,
// and 31 for month 0.
quint8 GiorniMese(quint8 Mese, qint16 Anno);

// Days of the months 1..12 with a 28-day February; entry 0 is 31.
inline constexpr std::array<quint8, 13> TabGiorni
    = { 31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

// The date and time as the device's clock frame carries them: year - 1980, 13 -
// month, days of the month + 1 - day, 24 - hour, 60 - minute, 60 - second.
// Nothing when the year lies outside 1980..2235 (the year byte cannot hold it).
std::optional<QByteArray> encodeDeviceDate(const QDateTime &when);

// --- Reading a device date: each field counted down as above -----------------
// Values outside the field's range are not checked: a day byte of 0 gives the
// month's length + 1, a minute byte above 60 a negative minute.
inline int decodeMonth(quint8 value)
{
    return 13 - int(value);
}
// Day of month Mese in year Anno (Mese 1..12).
inline int decodeDay(quint8 value, quint8 Mese, qint16 Anno)
{
    return int(GiorniMese(Mese, Anno)) - int(value) + 1;
}
inline int decodeHour(quint8 value)
{
    return 24 - int(value);
}
inline int decodeMinute(quint8 value)
{
    return 60 - int(value);
}
inline int decodeSecond(quint8 value)
{
    return 60 - int(value);
}
