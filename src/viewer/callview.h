#pragma once

#include "archive/callcategories.h"
#include "archive/numbermask.h"
#include "archive/sqlpart.h"
#include "viewer/callfilter.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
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

// A call's date and time as shown and printed: "2026-03-05 17:42"; the text for
// a record without a real date where there is none.
QString callTimeText(qint64 packed, const QString &noDate);

// The names beside user numbers: each user's names of each device with the
// days they hold from (see EntryName), else the built-in ones. A call shows
// the name of its day; a call without a date, and whatever asks for no day,
// the name held now.
class EntryNameBook {
public:
    // A name held from a day (YYYYMMDD, 0 from the beginning); from -1: the
    // built-in one, before the first name of a user or for a user never named.
    struct Held {
        int from = -1;
        QString name;
    };

    void setBuiltIn(const QString &everyone, const QString &user)
    {
        m_everyone = everyone;
        m_user = user;
    }
    // Each name from the beginning.
    void setNames(const QString &device, const QStringList &names);
    // A user's names in the order of their days.
    void setHistory(const QString &device, int user, const QList<Held> &names);
    void clearNames() { m_names.clear(); }

    // The name of a call at the packed time at (0: none, the name held now).
    QString name(const QString &device, int user, qint64 at = 0) const;
    Held held(const QString &device, int user, qint64 at = 0) const;
    // The names of the user in order, each until the next: the built-in one
    // first where the first name holds from a day.
    QList<Held> periods(const QString &device, int user) const;
    QString builtIn(int user) const;
    QString everyoneText() const { return m_everyone; }
    // The built-in name of a user entry is this text, a blank and the number.
    QString userText() const { return m_user; }

private:
    QHash<QString, QVector<QList<Held>>> m_names;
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
    // Or, summed apart by a server (the cells of fifty devices over years
    // would be millions): per device, user and category (day 0), and per day
    // and category (no device, user 0); cells is then empty.
    bool apart = false;
    QList<Cell> userCells;
    QList<Cell> dayCells;

    qint64 total() const;
    QMap<int, qint64> perUser() const;
    // Per device and user: the same number on two devices is two people.
    QMap<QPair<QString, int>, qint64> perDeviceUser() const;
    QVector<qint64> perCategory() const;
    QMap<int, qint64> perMonth() const; // YYYYMM, 0 without a date
    // Per day (YYYYMMDD) or month (YYYYMM), each with its count per category.
    QMap<int, QVector<qint64>> perPeriodByCategory(bool byMonth) const;
};

// One statement of the calls in a sort (see CallViewQuery::sorted). Where the
// dialect reads a page at a time, each page starts after the last row of the
// one before by its place in the order (its keys), never at an offset: a page
// deep in ten million calls costs what the first one does.
struct CallRowsPart {
    SqlPart statement; // the whole statement, in its order
    // The statement before its order, its keys selected after the columns of
    // a call; no keys: paged by offset.
    SqlPart base;
    QStringList keys; // the order; together they name one call
    bool descending = false;
    // A column every call of the part has NULL in, ordered by before the
    // keys all the same: the planner then reads the part from the index
    // that starts with it.
    QString nullFirst;

    QString order() const;

    // The next size rows after the one whose keys were `after` (empty: the first).
    SqlPart page(const QVariantList &after, qint64 size) const;
};

// The SQL of the archive viewer: every statement built here, every value bound.
// It reads the archive's tables records, devices and entry_names.
class CallViewQuery {
public:
    CallViewQuery(const CallCategories &categories, const EntryNameBook &names);

    // The calls of the filter sorted by a column: called_at, device, user_no,
    // digits; ties in the order they were archived.
    SqlPart rows(const CallFilter &filter, CallColumn sortBy, bool descending) const;
    // The same calls sorted by name as one query per name and user, each in
    // archive order: read one after the other they give what rows() gives,
    // without a sort of every call. devices: id and name of each; users: the
    // user numbers that have calls, by device id.
    QList<SqlPart> rowsByName(const CallFilter &filter, bool descending,
        const QList<QPair<qint64, QString>> &devices, const QHash<qint64, QList<int>> &users) const;
    // The same calls sorted by device as one query per device, each in time
    // order from the device's index; devices: the ids in the order of their names.
    QList<SqlPart> rowsByDevice(
        const CallFilter &filter, bool descending, const QList<qint64> &devices) const;
    // The statements that read the calls of the filter in this order, one
    // after the other: rows(), rowsByName() or rowsByDevice(), with the
    // devices and users they need read from db. Where the dialect reads a
    // page at a time, each is keyed (see CallRowsPart) and those whose order
    // starts with a column that may be NULL are split in two, the calls with
    // and without it, in the order the server gives them.
    QList<CallRowsPart> sorted(
        QSqlDatabase db, const CallFilter &filter, CallColumn sortBy, bool descending) const;
    // One page of such a statement, for a dialect that reads a page at a time.
    static SqlPart page(const SqlPart &statement, qint64 size, qint64 offset);
    // Every call of the filter in archive order, as the archive holds it: the
    // columns id, device, user_no, digits, call_year, called_at, raw.
    SqlPart archived(const CallFilter &filter) const;
    SqlPart totals(const CallFilter &filter) const;
    SqlPart where(const CallFilter &filter) const;

    const CallCategories &categories() const { return m_categories; }
    const EntryNameBook &names() const { return m_names; }

    // Takes what the form of the queries depends on from db, and says
    // whether its calls are keyed by these categories (see CallKeys): then the
    // category a sort or a filter takes is a column with an index, else it is
    // worked out from each number. Asked again before every reload, as
    // another viewer may key them by other categories meanwhile.
    bool followArchive(QSqlDatabase db) const;
    bool keyed() const { return m_keyed; }
    // The digits a masked view hides, as the archive's policy says (see
    // Retention::viewMaskDigits), as of the last followArchive.
    int maskDigits() const { return m_maskDigits; }
    // The category number of the call r.
    SqlPart categoryKey() const;
    // The name the call r shows (see EntryNameBook): every statement that
    // needs it in SQL takes it from here.
    SqlPart nameOfRow() const;
    // The category a row shows: its number's, or, for a number retention
    // shortened (hidden > 0), the key it was given whole where the calls are
    // keyed (key -1: none).
    QString categoryOfRow(const QString &digits, int hidden, int key) const;

    // Where the calls are read from: records, or for a login that may not see
    // the whole numbers the server's view with the hidden digits turned to
    // "x" (ArchiveRoles::Rights::callSource).
    void setCallSource(const QString &table) { m_source = table; }
    QString callSource() const { return m_source; }

private:
    const CallCategories &m_categories;
    const EntryNameBook &m_names;
    mutable bool m_keyed = false;
    mutable bool m_mergesUnions = true; // see ArchiveDialect
    QString m_source = QStringLiteral("records");
    mutable bool m_hiddenKept = false; // records.hidden exists (see Retention)
    mutable int m_maskDigits = NumberMask::defaultDepth;
    mutable bool m_namesDated = false; // entry_names.from_day exists

    // "SELECT" and the columns of a call as rows() gives them, then keys.
    QString rowColumns(const QStringList &keys = {}) const;
    // The calls of the filter and of more (" AND ..."), each name and user's
    // group (see rowsByName) in archive order.
    QList<SqlPart> nameGroups(const CallFilter &filter, bool descending,
        const QList<QPair<qint64, QString>> &devices, const QHash<qint64, QList<int>> &users,
        const QStringList &keys) const;
    // Keyed parts of the calls of the filter and of more, in the order of
    // `nullable` then `then`: those with a value, then those without (NULLs
    // last, the other way round descending).
    QList<CallRowsPart> keyedParts(const CallFilter &filter, const SqlPart &more,
        const QString &nullable, const QStringList &then, bool descending) const;
    CallRowsPart keyedPart(const CallFilter &filter, const SqlPart &more, const QStringList &keys,
        bool descending, const QString &nullFirst = {}) const;
    // The number of digits of r retention deleted, as SQL.
    QString hiddenOfRow() const;
};

// The calls of a filter in time order, one visit each (the time as packed, 0
// without a real date; device, user, digits, the digits retention deleted
// from them, the category key or -1); the visitor returns false to stop. False and *error on a
// database error. The query follows the archive first (see followArchive).
using CallRowVisitor = std::function<bool(
    qint64 at, const QString &device, int user, const QString &digits, int hidden, int category)>;
bool forEachRow(QSqlDatabase db, const CallViewQuery &query, const CallFilter &filter,
    QString *error, const CallRowVisitor &visit);

// The totals of the filter: from the counts per day where they answer it,
// else from the calls themselves.
std::optional<CallTotals> readTotals(
    QSqlDatabase db, const CallViewQuery &query, const CallFilter &filter, QString *error);
// From the calls themselves, whatever the filter.
std::optional<CallTotals> readCallTotals(
    QSqlDatabase db, const CallViewQuery &query, const CallFilter &filter, QString *error);
// From the counts per day; none when they cannot answer the filter (a number
// to look for, counts kept by other prefixes than the categories', an error).
std::optional<CallTotals> readDayTotals(
    QSqlDatabase db, const CallViewQuery &query, const CallFilter &filter);

// The number prefixes of the categories, the counts per day are kept by.
QStringList categoryPrefixes(const CallCategories &categories);

// The user numbers that have calls, in order (the devices:
// CallArchive::devices()); source: where the login reads the calls from
// (CallViewQuery::callSource).
QList<int> archiveUsers(QSqlDatabase db, const QString &source = QStringLiteral("records"));
// The entry names kept for each device.
void loadEntryNames(QSqlDatabase db, EntryNameBook &book);

// How long a server may take over the viewer's statements before it ends one
// with an error: the window's own (its rows) are waited for on its thread, so
// a slow server is told rather than holding the window; the reads on the
// reader's thread (totals, counts) may take longer. SQLite has no such limit.
namespace ViewerTimeouts {
constexpr int windowMs = 3000;
constexpr int readerMs = 30000;
// Sets the limit of the session of db (0: none); false when it cannot be set.
bool set(QSqlDatabase db, int ms);
// Whether the error is the server ending a statement at its time limit.
bool isTimeout(const QSqlError &error);

// The session's limit lifted while it lives, for what reads the whole
// archive on purpose (an export, a report); set again after.
class Lifted {
public:
    Lifted(QSqlDatabase db, int restoreMs);
    ~Lifted();
    Lifted(const Lifted &) = delete;
    Lifted &operator=(const Lifted &) = delete;

private:
    QSqlDatabase m_db;
    int m_restore;
};
} // namespace ViewerTimeouts
