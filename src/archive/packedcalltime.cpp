/*
 * Packs a date and time into one decimal number, checks and shifts it through Qt's date types, and
 * builds the SQL that takes the same number apart in a query. The SQL builders nest: weekday and
 * minutes since 1970 rest on the day number, which rests on year, month and day. Each result is in
 * brackets so that it can stand inside a larger expression.
 */
#include "archive/packedcalltime.h"

PackedCallTime::PackedCallTime(const QDate &date, int hour, int minute)
    : m_packed(((qint64(date.year()) * 100 + date.month()) * 100 + date.day()) * 10000 + hour * 100
        + minute)
{
}

PackedCallTime::PackedCallTime(const QDateTime &at)
    : PackedCallTime(at.date(), at.time().hour(), at.time().minute())
{
}

bool PackedCallTime::isValid() const
{
    return m_packed > 0 && QDate::isValid(int(year()), int(month()), int(day()))
        && QTime::isValid(int(hour()), int(minute()), 0);
}

QDateTime PackedCallTime::toDateTime() const
{
    // A QDateTime takes an hour 24 for midnight: checked first.
    if (!isValid())
        return {};
    return QDateTime(
        QDate(int(year()), int(month()), int(day())), QTime(int(hour()), int(minute())));
}

PackedCallTime PackedCallTime::addDays(int days) const
{
    const QDateTime t = toDateTime();
    // Going through QDateTime carries month and year ends: 202601311742 plus one day is
    // 202602011742.
    return t.isValid() ? PackedCallTime(t.addDays(days)) : PackedCallTime();
}

QString PackedCallTime::dateText() const
{
    return QStringLiteral("%1-%2-%3")
        .arg(year(), 4, 10, QLatin1Char('0'))
        .arg(month(), 2, 10, QLatin1Char('0'))
        .arg(day(), 2, 10, QLatin1Char('0'));
}

QString PackedCallTime::clockText() const
{
    return QStringLiteral("%1:%2")
        .arg(hour(), 2, 10, QLatin1Char('0'))
        .arg(minute(), 2, 10, QLatin1Char('0'));
}

QString PackedCallTime::yearSql(const QString &c)
{
    return QStringLiteral("(%1 / 100000000)").arg(c);
}

QString PackedCallTime::monthSql(const QString &c)
{
    // The space after the SQL operator % keeps QString::arg from reading the digits behind it as a
    // place marker.
    return QStringLiteral("(%1 / 1000000 % 100)").arg(c);
}

QString PackedCallTime::daySql(const QString &c)
{
    return QStringLiteral("(%1 / 10000 % 100)").arg(c);
}

QString PackedCallTime::monthDaySql(const QString &c)
{
    return QStringLiteral("(%1 / 10000 % 10000)").arg(c);
}

QString PackedCallTime::dayKeySql(const QString &c)
{
    return QStringLiteral("(%1 / 10000)").arg(c);
}

QString PackedCallTime::minuteOfDaySql(const QString &c)
{
    return QStringLiteral("(%1 % 10000 / 100 * 60 + %1 % 100)").arg(c);
}

QString PackedCallTime::dayNumberSql(const QString &c)
{
    const QString y
        = QStringLiteral("(%1 - CASE WHEN %2 <= 2 THEN 1 ELSE 0 END)").arg(yearSql(c), monthSql(c));
    const QString yoe = QStringLiteral("(%1 % 400)").arg(y);
    const QString doy
        = QStringLiteral("((153 * ((%1 + 9) % 12) + 2) / 5 + %2 - 1)").arg(monthSql(c), daySql(c));
    // For 202603051742, y is 2026, yoe 26 and doy 4, so the sum is 730485 + 9490 + 6 - 0 + 4 -
    // 719468 = 20517. The divisions have to stay integer ones. weekdaySql makes 4 of it, a
    // Thursday.
    return QStringLiteral("(%1 / 400 * 146097 + %2 * 365 + %2 / 4 - %2 / 100 + %3 - 719468)")
        .arg(y, yoe, doy);
}

QString PackedCallTime::weekdaySql(const QString &c)
{
    return QStringLiteral("((%1 + 3) % 7 + 1)").arg(dayNumberSql(c));
}

QString PackedCallTime::minutesSince1970Sql(const QString &c)
{
    return QStringLiteral("(%1 * 1440 + %2)").arg(dayNumberSql(c), minuteOfDaySql(c));
}
