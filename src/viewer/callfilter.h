#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

// Which calls the window, the CSV, the report and the archive's listings take;
// every part left empty takes all.
struct CallFilter {
    std::optional<QDateTime> from; // inclusive, to the minute
    std::optional<QDateTime> to; // inclusive, to the minute
    QList<int> users; // empty: every user
    QString device; // empty: every device
    QList<int> categories; // category numbers; empty: every category
    QString numberContains;
    // Whether the number is shown in full. A masked view matches "number
    // contains" against the digits it shows only, so the filter cannot reveal
    // the hidden ones.
    bool fullNumbers = false;

    static QDateTime startOfDay(const QDate &date) { return QDateTime(date, QTime(0, 0)); }
    // A date alone as the end of a range means its whole day.
    static QDateTime endOfDay(const QDate &date) { return QDateTime(date, QTime(23, 59)); }
    // The period as whole days, either end open.
    void setDays(const std::optional<QDate> &first, const std::optional<QDate> &last)
    {
        from = first ? std::optional<QDateTime>(startOfDay(*first)) : std::nullopt;
        to = last ? std::optional<QDateTime>(endOfDay(*last)) : std::nullopt;
    }
    std::optional<QDate> firstDay() const
    {
        return from ? std::optional<QDate>(from->date()) : std::nullopt;
    }
    std::optional<QDate> lastDay() const
    {
        return to ? std::optional<QDate>(to->date()) : std::nullopt;
    }
    // The filter as the access log keeps it (see AccessDetails): every part
    // that is set and the masking, never the digits a number filter looks for.
    QJsonObject logValues() const
    {
        const QString minute = QStringLiteral("yyyy-MM-dd HH:mm");
        QJsonObject o;
        if (from)
            o.insert(QLatin1String("from"), from->toString(minute));
        if (to)
            o.insert(QLatin1String("to"), to->toString(minute));
        if (!device.isEmpty())
            o.insert(QLatin1String("device"), device);
        if (!users.isEmpty()) {
            QJsonArray list;
            for (const int user : users)
                list << user;
            o.insert(QLatin1String("users"), list);
        }
        if (!categories.isEmpty())
            o.insert(QLatin1String("categories"), qint64(categories.size()));
        if (!numberContains.isEmpty())
            o.insert(QLatin1String("number"), true);
        o.insert(QLatin1String("full"), fullNumbers);
        return o;
    }

    // Whether the period begins and ends on a day's bounds, so that counts
    // kept per day answer it.
    bool wholeDays() const
    {
        return (!from || from->time() == QTime(0, 0)) && (!to || to->time() == QTime(23, 59));
    }
};
