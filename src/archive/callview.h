#pragma once

#include "archive/callcategories.h"
#include "archive/sqlpart.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The columns of the call table, in their order on screen.
enum class CallColumn { DateTime, User, Name, Number, Category, Device };
inline constexpr int CallColumnCount = 6;

// A period the operator picks, turned into dates on a given day.
struct CallPeriod {
    enum Kind { All, ThisMonth, LastMonth, ThisYear, Range };
    Kind kind = All;
    QDate rangeFrom; // for Range
    QDate rangeTo;

    // The first and last day it covers (none for All).
    std::optional<QDate> from(const QDate &today) const;
    std::optional<QDate> to(const QDate &today) const;
};

// Which calls the view, the totals, the chart and the exports take.
struct CallViewFilter {
    std::optional<QDate> from; // inclusive
    std::optional<QDate> to; // inclusive, the whole day
    QList<int> users; // empty: every user
    QString device; // empty: every device
    QList<int> categories; // category numbers; empty: every category
    QString numberContains;
    // Whether the number is shown in full. A masked view matches "number
    // contains" against the digits it shows only, so the filter cannot reveal
    // the hidden ones.
    bool fullNumbers = false;
};

// How a dialled number is shown: the last three digits hidden ("0612xxx")
// unless the full number is asked for.
QString maskedNumber(const QString &digits, bool full);

// A call's date and time as shown and printed: "2026-03-05 17:42"; the text for
// a record without a real date where there is none.
QString callTimeText(qint64 packed, const QString &noDate);

// The names beside user numbers: the names of the last rights set of each
// device, else the built-in ones.
class EntryNameBook {
public:
    void setBuiltIn(const QString &everyone, const QString &user)
    {
        m_everyone = everyone;
        m_user = user;
    }
    void setNames(const QString &device, const QStringList &names) { m_names[device] = names; }
    void clearNames() { m_names.clear(); }

    QString name(const QString &device, int user) const;
    QString builtIn(int user) const;
    QString everyoneText() const { return m_everyone; }
    // The built-in name of a user entry is this text, a blank and the number.
    QString userText() const { return m_user; }

private:
    QHash<QString, QStringList> m_names;
    QString m_everyone;
    QString m_user;
};

// Counts of the calls a filter takes, from one GROUP BY over user, category and
// day in the database; the totals per user, category, month and day are sums
// over its few rows.
struct CallTotals {
    struct Cell {
        QString device;
        int user = 0;
        int category = 0;
        int day = 0; // YYYYMMDD, 0 without a real date
        qint64 calls = 0;
    };
    QList<Cell> cells;
    int categoryCount = 0;

    qint64 total() const;
    QMap<int, qint64> perUser() const;
    // Per device and user: the same number on two devices is two people.
    QMap<QPair<QString, int>, qint64> perDeviceUser() const;
    QVector<qint64> perCategory() const;
    QMap<int, qint64> perMonth() const; // YYYYMM, 0 without a date
    // Per day (YYYYMMDD) or month (YYYYMM), each with its count per category.
    QMap<int, QVector<qint64>> perPeriodByCategory(bool byMonth) const;
};

// The SQL of the archive viewer: every statement built here, every value bound.
// It reads the archive's tables records, devices and entry_names.
class CallViewQuery {
public:
    CallViewQuery(const CallCategories &categories, const EntryNameBook &names);

    // The calls of the filter sorted by a column: called_at, device, user_no,
    // digits; ties in the order they were archived.
    SqlPart rows(const CallViewFilter &filter, CallColumn sortBy, bool descending) const;
    // The same calls sorted by name as one query per name and user, each in
    // archive order: read one after the other they give what rows() gives,
    // without a sort of every call. devices: id and name of each; users: the
    // user numbers that have calls, by device id.
    QList<SqlPart> rowsByName(const CallViewFilter &filter, bool descending,
        const QList<QPair<qint64, QString>> &devices, const QHash<qint64, QList<int>> &users) const;
    // The same calls sorted by device as one query per device, each in time
    // order from the device's index; devices: the ids in the order of their names.
    QList<SqlPart> rowsByDevice(
        const CallViewFilter &filter, bool descending, const QList<qint64> &devices) const;
    SqlPart totals(const CallViewFilter &filter) const;
    SqlPart where(const CallViewFilter &filter) const;

    const CallCategories &categories() const { return m_categories; }
    const EntryNameBook &names() const { return m_names; }

    // Takes what the form of the queries depends on from db, and says
    // whether its calls are keyed by these categories (see CallKeys): then the
    // category a sort or a filter takes is a column with an index, else it is
    // worked out from each number. Asked again before every reload, as
    // another viewer may key them by other categories meanwhile.
    bool followArchive(QSqlDatabase db) const;
    bool keyed() const { return m_keyed; }
    // The category number of the call r.
    SqlPart categoryKey() const;

private:
    const CallCategories &m_categories;
    const EntryNameBook &m_names;
    mutable bool m_keyed = false;
    mutable bool m_mergesUnions = true; // see ArchiveDialect
};

// The totals of the filter: from the counts per day where they answer it,
// else from the calls themselves.
std::optional<CallTotals> readTotals(
    QSqlDatabase db, const CallViewQuery &query, const CallViewFilter &filter, QString *error);
// From the calls themselves, whatever the filter.
std::optional<CallTotals> readCallTotals(
    QSqlDatabase db, const CallViewQuery &query, const CallViewFilter &filter, QString *error);
// From the counts per day; none when they cannot answer the filter (a number
// to look for, counts kept by other prefixes than the categories', an error).
std::optional<CallTotals> readDayTotals(
    QSqlDatabase db, const CallViewQuery &query, const CallViewFilter &filter);

// The number prefixes of the categories, the counts per day are kept by.
QStringList categoryPrefixes(const CallCategories &categories);

// The devices of the archive, by name, and the entry names kept for each.
QStringList archiveDevices(QSqlDatabase db);
// The user numbers that have calls, in order.
QList<int> archiveUsers(QSqlDatabase db);
void loadEntryNames(QSqlDatabase db, EntryNameBook &book);
