#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// A call's time as the archive stores it: the number YYYYMMDDhhmm in the
// device's local time, which sorts and filters as a number on both databases.
// The C++ parts and the SQL expressions over a column holding one are worked
// out alike, so a rule may count in either and get the same.
class PackedCallTime {
public:
    // Later than any call (9999-12-31 23:59).
    static constexpr qint64 latest = 999912312359LL;

    constexpr PackedCallTime() = default;
    constexpr explicit PackedCallTime(qint64 packed)
        : m_packed(packed)
    {
    }
    PackedCallTime(const QDate &date, int hour, int minute);
    // To the minute; the seconds are dropped.
    explicit PackedCallTime(const QDateTime &at);

    constexpr qint64 value() const { return m_packed; }
    // Whether it names a real date and time.
    bool isValid() const;
    // Invalid where it names no real date and time.
    QDateTime toDateTime() const;
    // Days later (earlier when negative); 0 where it names no real time.
    PackedCallTime addDays(int days) const;

    constexpr qint64 year() const { return m_packed / 100000000; }
    constexpr qint64 month() const { return m_packed / 1000000 % 100; }
    constexpr qint64 day() const { return m_packed / 10000 % 100; }
    constexpr qint64 hour() const { return m_packed / 100 % 100; }
    constexpr qint64 minute() const { return m_packed % 100; }
    // MMDD, as holidays are given.
    constexpr qint64 monthDay() const { return m_packed / 10000 % 10000; }
    // YYYYMMDD, as the counts per day are keyed.
    constexpr qint64 dayKey() const { return m_packed / 10000; }
    constexpr qint64 minuteOfDay() const { return m_packed % 10000 / 100 * 60 + m_packed % 100; }
    // Days since 1970-01-01 of the proleptic Gregorian calendar (the civil-day
    // count that starts its years in March, so the leap day comes last).
    constexpr qint64 dayNumber() const
    {
        const qint64 y = year() - (month() <= 2 ? 1 : 0);
        const qint64 yoe = y % 400;
        const qint64 doy = (153 * ((month() + 9) % 12) + 2) / 5 + day() - 1;
        return y / 400 * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    }
    // 1 Monday ... 7 Sunday (1970-01-01 was a Thursday), from 1970 on: no
    // call is older (see RegisterYears).
    constexpr qint64 weekday() const { return (dayNumber() + 3) % 7 + 1; }
    constexpr qint64 minutesSince1970() const { return dayNumber() * 1440 + minuteOfDay(); }

    // "2026-03-05" and "17:42", from the digits as they are.
    QString dateText() const;
    QString clockText() const;

    // The same parts of the column (or integer expression) c, in integer
    // arithmetic alone; c is our own SQL, never outside input.
    static QString yearSql(const QString &c);
    static QString monthSql(const QString &c);
    static QString daySql(const QString &c);
    static QString monthDaySql(const QString &c);
    static QString dayKeySql(const QString &c);
    static QString minuteOfDaySql(const QString &c);
    static QString dayNumberSql(const QString &c);
    static QString weekdaySql(const QString &c);
    static QString minutesSince1970Sql(const QString &c);

private:
    qint64 m_packed = 0;
};
