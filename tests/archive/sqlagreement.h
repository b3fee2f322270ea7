#pragma once

// The facts the archive keeps in C++ and in SQL at once (the packed call time,
// the masking of numbers), worked out both ways over one table of cases on a
// database of either kind. Each function returns what disagreed, one line a
// case, empty when all agree.

#include "archive/archivedialect.h"
#include "archive/numbermask.h"
#include "archive/packedcalltime.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace SqlAgreement {

// Leap years of every rule (2000, 2024; 1900 and 2100 none), the ends of the
// months and of the years, 1970 itself and the last day there is.
inline QList<QDateTime> packedCases()
{
    QList<QDateTime> out;
    const auto at = [&out](int y, int m, int d, int hh = 0, int mm = 0) {
        out << QDateTime(QDate(y, m, d), QTime(hh, mm));
    };
    at(1970, 1, 1);
    at(1970, 1, 1, 23, 59);
    at(1969, 12, 31, 23, 59);
    at(1900, 2, 28);
    at(1900, 3, 1);
    at(2000, 2, 29, 12, 30);
    at(2000, 3, 1);
    at(2023, 12, 31, 23, 59);
    at(2024, 1, 1);
    at(2024, 2, 29, 23, 59);
    at(2024, 3, 1, 0, 1);
    for (int m = 1; m <= 12; ++m)
        at(2025, m, QDate(2025, m, 1).daysInMonth(), 18, 5);
    at(2099, 12, 31, 23, 59);
    at(2100, 2, 28, 9, 0);
    at(2100, 3, 1);
    at(2400, 2, 29);
    at(9999, 12, 31, 23, 59);
    return out;
}

inline QStringList packedTimeMismatches(QSqlDatabase db)
{
    QStringList out;
    const QString v = QStringLiteral("t.v");
    const QString sql = QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7, %8, %9")
                            .arg(PackedCallTime::yearSql(v), PackedCallTime::monthSql(v),
                                PackedCallTime::daySql(v), PackedCallTime::monthDaySql(v),
                                PackedCallTime::dayKeySql(v), PackedCallTime::minuteOfDaySql(v),
                                PackedCallTime::dayNumberSql(v), PackedCallTime::weekdaySql(v),
                                PackedCallTime::minutesSince1970Sql(v))
        + QStringLiteral(" FROM (SELECT CAST(? AS BIGINT) AS v) t");
    const QDate epoch(1970, 1, 1);
    for (const QDateTime &at : packedCases()) {
        const QDate d = at.date();
        const qint64 minute = at.time().hour() * 60 + at.time().minute();
        // As the calendar has it.
        QList<qint64> expected { d.year(), d.month(), d.day(), d.month() * 100 + d.day(),
            (d.year() * 100 + d.month()) * 100 + d.day(), minute, epoch.daysTo(d), d.dayOfWeek(),
            epoch.daysTo(d) * 1440 + minute };
        const PackedCallTime t(at);
        QList<qint64> cpp { t.year(), t.month(), t.day(), t.monthDay(), t.dayKey(), t.minuteOfDay(),
            t.dayNumber(), t.weekday(), t.minutesSince1970() };
        QSqlQuery q(db);
        QList<qint64> inSql;
        if (!q.prepare(sql))
            return { q.lastError().text() };
        q.addBindValue(t.value());
        if (!q.exec() || !q.next())
            return { q.lastError().text() };
        for (int i = 0; i < int(expected.size()); ++i)
            inSql << q.value(i).toLongLong();
        // The weekday is worked out for calls, from 1970 on.
        if (d < epoch)
            for (QList<qint64> *l : { &expected, &cpp, &inSql })
                l->removeAt(7);
        const auto text = [](const QList<qint64> &l) {
            QStringList s;
            for (qint64 n : l)
                s << QString::number(n);
            return s.join(QLatin1Char(' '));
        };
        if (cpp != expected || inSql != expected)
            out << QStringLiteral("%1: calendar %2, C++ %3, SQL %4")
                       .arg(QString::number(t.value()), text(expected), text(cpp), text(inSql));
        if (t.toDateTime() != at)
            out << QStringLiteral("%1: back as %2")
                       .arg(t.value())
                       .arg(t.toDateTime().toString(Qt::ISODate));
    }
    return out;
}

struct MaskCase {
    const char *name;
    QString digits;
    int depth;
    int hidden; // digits retention already deleted
    QString shown; // what a masked view still shows of it
};

inline QList<MaskCase> maskCases()
{
    return {
        { "long", "0612345", 3, 0, "0612" },
        { "as long as the depth", "112", 3, 0, "" },
        { "shorter than the depth", "12", 3, 0, "" },
        { "one digit, depth 4", "1", 4, 0, "" },
        { "empty", "", 3, 0, "" },
        { "empty, all deleted", "", 4, 4, "" },
        { "depth 4", "0612345", 4, 0, "061" },
        { "twenty digits", "12345678901234567890", 4, 0, "1234567890123456" },
        { "deleted as deep", "0612", 3, 3, "0612" },
        { "deleted by 3, shown by 4", "0612", 4, 3, "061" },
        { "deleted by 4, shown by 3", "061", 3, 4, "061" },
        { "deleted in part", "061234", 4, 2, "0612" },
        { "deleted in part, short", "1", 4, 2, "" },
    };
}

// The C++ rule against the SQL the unit builds for engine, run on db.
inline QStringList maskMismatches(QSqlDatabase db, ArchiveDialect::Engine engine)
{
    QStringList out;
    for (const MaskCase &c : maskCases()) {
        const QString written = NumberMask::writtenSql(
            engine, QStringLiteral("m.digits"), QStringLiteral("m.hidden"));
        const QString ending
            = NumberMask::endingSql(engine, QStringLiteral("m.depth"), QStringLiteral("m.hidden"));
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("SELECT %1, %2 FROM (SELECT CAST(? AS TEXT) AS digits, "
                                      "CAST(? AS INTEGER) AS hidden, CAST(? AS INTEGER) AS "
                                      "depth) m")
                           .arg(NumberMask::maskedSql(engine, written, ending),
                               NumberMask::shownDigitsSql(QStringLiteral("m.digits"),
                                   QStringLiteral("m.hidden"), c.depth))))
            return { q.lastError().text() };
        q.addBindValue(c.digits.isNull() ? QStringLiteral("") : c.digits);
        q.addBindValue(c.hidden);
        q.addBindValue(c.depth);
        if (!q.exec() || !q.next())
            return { q.lastError().text() };
        const QString masked = maskedNumber(c.digits, false, c.depth, c.hidden);
        const QString shown = NumberMask::shownDigits(c.digits, c.depth, c.hidden);
        const QString sqlMasked = q.value(0).toString(), sqlShown = q.value(1).toString();
        // The shown digits are the masked text before its x.
        const bool xsAfter = masked.startsWith(shown)
            && masked.mid(shown.size()) == QString(masked.size() - shown.size(), QLatin1Char('x'));
        if (sqlMasked != masked || shown != c.shown || sqlShown != c.shown || !xsAfter)
            out << QStringLiteral("%1: masked C++ \"%2\" SQL \"%3\"; shown expected \"%4\" C++ "
                                  "\"%5\" SQL \"%6\"")
                       .arg(QLatin1String(c.name), masked, sqlMasked, c.shown, shown, sqlShown);
    }
    return out;
}

} // namespace SqlAgreement
