/*
 * Turns a filter and a sort order into SQL over the archived calls, and reads back rows, totals
 * and names. followArchive() has to run first, since it finds out what the statements may use:
 * hidden digits, dated names, stored categories, merged unions. rows() gives one statement, while
 * sorted() cuts the same order into parts to be read one after another, whole or by pages. Totals
 * come from the counts per day where those can answer the filter, else from the calls. The names
 * the SQL sorts by have to match those EntryNameBook shows.
 */
#include "viewer/callview.h"

#include "archive/archivedialect.h"
#include "archive/callkeys.h"
#include "archive/callsummary.h"
#include "archive/entrynames.h"
#include "archive/packedcalltime.h"
#include "archive/retention.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <tuple>

namespace {

qint64 packed(const QDateTime &t)
{
    return PackedCallTime(t).value();
}
int dayKey(const QDate &d)
{
    return int(PackedCallTime(d, 0, 0).dayKey());
}

// "%", "_" and the escape character itself match only themselves.
QString likeContains(const QString &text)
{
    // For example 5_0% becomes %5\_0\%%. The backslash works only because the statements name it
    // with ESCAPE.
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

std::optional<QDate> CallPeriod::from(const QDate &today) const
{
    switch (kind) {
    case All:
        return std::nullopt;
    case ThisMonth:
        return QDate(today.year(), today.month(), 1);
    case LastMonth: {
        // addMonths() keeps within the shorter month: 31 March gives the last day of February, of
        // which only year and month are used. January goes back to December of the year before.
        const QDate d = today.addMonths(-1);
        return QDate(d.year(), d.month(), 1);
    }
    case ThisYear:
        return QDate(today.year(), 1, 1);
    case Range:
        return rangeFrom.isValid() ? std::optional<QDate>(rangeFrom) : std::nullopt;
    }
    return std::nullopt;
}

// The last day belongs to the period. ThisMonth and ThisYear run to their calendar end, not to
// today: on 10 February 2026 they end on 28 February and 31 December. No value means no end, as
// for a Range whose last date is not valid.
std::optional<QDate> CallPeriod::to(const QDate &today) const
{
    switch (kind) {
    case All:
        return std::nullopt;
    case ThisMonth:
        return QDate(today.year(), today.month(), today.daysInMonth());
    case LastMonth: {
        const QDate d = today.addMonths(-1);
        return QDate(d.year(), d.month(), d.daysInMonth());
    }
    case ThisYear:
        return QDate(today.year(), 12, 31);
    case Range:
        return rangeTo.isValid() ? std::optional<QDate>(rangeTo) : std::nullopt;
    }
    return std::nullopt;
}

QString callTimeText(qint64 packed, const QString &noDate)
{
    if (packed <= 0)
        return noDate;
    const PackedCallTime t(packed);
    return t.dateText() + QLatin1Char(' ') + t.clockText();
}

// nameOfRow() builds the same text in SQL; a change here needs the same change there, or the sort
// by name departs from the names shown.
QString EntryNameBook::builtIn(int user) const
{
    return user == 0 ? m_everyone : m_user + QLatin1Char(' ') + QString::number(user);
}

// The place in the list is the user number, and each name holds from day 0. Whatever the device
// had before, histories included, is dropped.
void EntryNameBook::setNames(const QString &device, const QStringList &names)
{
    QVector<QList<Held>> &users = m_names[device];
    users.clear();
    for (const QString &name : names)
        users.append({ Held { 0, name } });
}

// names must be in ascending order of from, as held() stops at the first one that begins too late.
// Users skipped by the resize get an empty list and so their built-in name.
void EntryNameBook::setHistory(const QString &device, int user, const QList<Held> &names)
{
    if (user < 0)
        return;
    QVector<QList<Held>> &users = m_names[device];
    if (users.size() <= user)
        users.resize(user + 1);
    users[user] = names;
}

// Finds the last name that began on or before the day of the call. With Ann from 0 and Bob from
// 20260301, a call on 20260228 gives Ann, one on 20260301 Bob. A time of 0 or less gets the last
// name. An unknown device or user, or a day before the first name, gives the built-in name with
// from -1.
EntryNameBook::Held EntryNameBook::held(const QString &device, int user, qint64 at) const
{
    Held out { -1, builtIn(user) };
    const auto it = m_names.constFind(device);
    if (it == m_names.constEnd() || user < 0 || user >= it->size())
        return out;
    const QList<Held> &names = it->at(user);
    const qint64 day = at > 0 ? PackedCallTime(at).dayKey() : PackedCallTime::latest;
    for (const Held &h : names) {
        if (h.from > day)
            break;
        out = h;
    }
    if (out.name.isEmpty())
        out.name = builtIn(user);
    return out;
}

QString EntryNameBook::name(const QString &device, int user, qint64 at) const
{
    return held(device, user, at).name;
}

// Gives the names held() would find, as a list that leaves no day uncovered: when the first begins
// after day 0, the built-in name is put before it. nameGroups() relies on this, as calls of an
// uncovered day would be missing from the sort by name.
QList<EntryNameBook::Held> EntryNameBook::periods(const QString &device, int user) const
{
    QList<Held> out;
    const auto it = m_names.constFind(device);
    if (it != m_names.constEnd() && user >= 0 && user < it->size())
        for (Held h : it->at(user)) {
            if (h.name.isEmpty())
                h.name = builtIn(user);
            out << h;
        }
    if (out.isEmpty() || out.first().from > 0)
        out.prepend({ -1, builtIn(user) });
    return out;
}

// When apart is set the same calls are summed twice, in userCells and in dayCells, so a total may
// add up only one of them. userCells hold no day, dayCells no device or user; the methods below
// take the list that has what they group by.
qint64 CallTotals::total() const
{
    qint64 n = 0;
    for (const Cell &c : apart ? dayCells : cells)
        n += c.calls;
    return n;
}

QMap<int, qint64> CallTotals::perUser() const
{
    QMap<int, qint64> out;
    for (const Cell &c : apart ? userCells : cells)
        out[c.user] += c.calls;
    return out;
}

QMap<QPair<QString, int>, qint64> CallTotals::perDeviceUser() const
{
    QMap<QPair<QString, int>, qint64> out;
    for (const Cell &c : apart ? userCells : cells)
        out[qMakePair(c.device, c.user)] += c.calls;
    return out;
}

QVector<qint64> CallTotals::perCategory() const
{
    QVector<qint64> out(categoryCount, 0);
    for (const Cell &c : apart ? dayCells : cells)
        if (c.category >= 0 && c.category < categoryCount)
            out[c.category] += c.calls;
    return out;
}

// The month is the day without its last two digits: 20260215 gives 202602. Undated calls have day
// 0 and come out under key 0.
QMap<int, qint64> CallTotals::perMonth() const
{
    QMap<int, qint64> out;
    for (const Cell &c : apart ? dayCells : cells)
        out[c.day / 100] += c.calls;
    return out;
}

// Undated calls are left out, unlike in perMonth(), as they have no period. A period without calls
// gets no key; one that has some holds a count for each category, 0 included.
QMap<int, QVector<qint64>> CallTotals::perPeriodByCategory(bool byMonth) const
{
    QMap<int, QVector<qint64>> out;
    for (const Cell &c : apart ? dayCells : cells) {
        if (c.day == 0 || c.category < 0 || c.category >= categoryCount)
            continue;
        QVector<qint64> &counts = out[byMonth ? c.day / 100 : c.day];
        if (counts.isEmpty())
            counts.fill(0, categoryCount);
        counts[c.category] += c.calls;
    }
    return out;
}

CallViewQuery::CallViewQuery(const CallCategories &categories, const EntryNameBook &names)
    : m_categories(categories)
    , m_names(names)
{
}

// The statements built afterwards use what is found here, so it has to run again for another
// archive. m_hiddenKept is set before m_maskDigits, which depends on it. The result says whether
// the stored category keys can be used.
bool CallViewQuery::followArchive(QSqlDatabase db) const
{
    m_mergesUnions = ArchiveDialect::of(db).mergesOrderedUnion;
    // An archive older than retention (read as it is) has neither the
    // column nor a policy; asked without a failing statement, as the reads
    // may be inside a snapshot.
    m_hiddenKept = Retention::kept(db);
    m_maskDigits = m_hiddenKept ? Retention::viewMaskDigits(db) : NumberMask::defaultDepth;
    m_namesDated = EntryNames::dated(db);
    m_keyed = CallKeys::current(db, m_categories);
    return m_keyed;
}

// rowOf() and forEachRow() read these columns by position: time, device, user, digits, hidden,
// category. The keys for paging start at position 6. What an archive lacks is selected as a
// constant, 0 or NULL, so that the positions stay the same.
QString CallViewQuery::rowColumns(const QStringList &keys) const
{
    QString extra;
    for (const QString &k : keys)
        extra += QStringLiteral(", ") + k;
    return QStringLiteral("SELECT r.called_at, d.name, r.user_no, r.digits, %1, %2%3 FROM %4 r "
                          "JOIN devices d ON d.id = r.device_id")
        .arg(hiddenOfRow(), m_keyed ? QStringLiteral("r.category") : QStringLiteral("NULL"), extra,
            m_source);
}

// Finds the next rows by the keys of the last one read instead of counting past the earlier ones.
// base must end in its WHERE conditions, as more are joined to it with AND. For the first page
// after is empty, and only order and limit are added.
SqlPart CallRowsPart::page(const QVariantList &after, qint64 size) const
{
    SqlPart q = base;
    if (keys.isEmpty()) {
        q.sql += QStringLiteral(" LIMIT ?");
        q.binds << size;
        return q;
    }
    // With r.called_at and r.id ascending this adds (r.called_at, r.id) > (?, ?) AND r.called_at
    // >= ?, bound as time, id, time. The second condition follows from the first and drops
    // nothing. A NULL key would make the comparison unknown and lose the row, so keyedParts()
    // keeps those rows apart.
    if (!after.isEmpty()) {
        const QString op = descending ? QStringLiteral("<") : QStringLiteral(">");
        if (keys.size() == 1) {
            q.sql += QStringLiteral(" AND %1 %2 ?").arg(keys.first(), op);
        } else {
            // The first key alone as well: a range of its index, whatever
            // the planner makes of the row comparison.
            q.sql += QStringLiteral(" AND (%1) %2 (%3) AND %4 %2= ?")
                         .arg(keys.join(QStringLiteral(", ")), op, placeholders(int(keys.size())),
                             keys.first());
        }
        q.binds += after.mid(0, keys.size());
        if (keys.size() > 1)
            q.binds << after.first();
    }
    q.sql += QStringLiteral(" ORDER BY ") + order() + QStringLiteral(" LIMIT ?");
    q.binds << size;
    return q;
}

// DESC applies to one column only, so each gets its own: r.called_at DESC, r.id DESC. nullFirst is
// NULL throughout its part: it leads the order without changing it, and page() does not compare
// it.
QString CallRowsPart::order() const
{
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    const QStringList columns = nullFirst.isEmpty() ? keys : QStringList { nullFirst } + keys;
    return columns.join(dir + QStringLiteral(", ")) + dir;
}

// Builds a part in two forms: base ends in its conditions, so that page() can add to them, and
// statement has the order as well, for reading in one go. Unless empty, more must begin with AND,
// as where() has already opened the WHERE.
CallRowsPart CallViewQuery::keyedPart(const CallFilter &filter, const SqlPart &more,
    const QStringList &keys, bool descending, const QString &nullFirst) const
{
    CallRowsPart p;
    p.keys = keys;
    p.descending = descending;
    p.nullFirst = nullFirst;
    p.base = { rowColumns(keys), {} };
    p.base += where(filter);
    p.base += more;
    p.statement = p.base;
    p.statement.sql += QStringLiteral(" ORDER BY ") + p.order();
    return p;
}

QList<CallRowsPart> CallViewQuery::keyedParts(const CallFilter &filter, const SqlPart &more,
    const QString &nullable, const QStringList &then, bool descending) const
{
    SqlPart with = more;
    with.sql += QStringLiteral(" AND %1 IS NOT NULL").arg(nullable);
    SqlPart without = more;
    without.sql += QStringLiteral(" AND %1 IS NULL").arg(nullable);
    QList<CallRowsPart> out { keyedPart(filter, with, QStringList { nullable } + then, descending),
        keyedPart(filter, without, then, descending, nullable) };
    if (descending)
        std::reverse(out.begin(), out.end());
    return out;
}

// Digits that retention deleted may have decided the category, so the stored key counts for such a
// call. With no digits deleted, or a key outside the list such as -1, the category is worked out
// from the digits.
QString CallViewQuery::categoryOfRow(const QString &digits, int hidden, int key) const
{
    if (hidden > 0 && key >= 0 && key < m_categories.names().size())
        return m_categories.names().at(key);
    return m_categories.categoryOf(digits);
}

QString CallViewQuery::hiddenOfRow() const
{
    return m_hiddenKept ? QStringLiteral("COALESCE(r.hidden, 0)") : QStringLiteral("0");
}

SqlPart CallViewQuery::categoryKey() const
{
    if (m_keyed)
        return { QStringLiteral("r.category"), {} };
    return m_categories.sqlIndex(QStringLiteral("r.digits"));
}

// Placeholders are filled by position, so each bind is added along with its text, and callers bind
// what they append afterwards. The first condition is always there, which lets the others, and
// those of the callers, begin with AND. An empty list or text sets no condition.
SqlPart CallViewQuery::where(const CallFilter &f) const
{
    SqlPart w { QStringLiteral(" WHERE r.user_no IS NOT NULL"), {} };
    // A bound on the time also drops the undated calls, as a comparison with NULL is not true.
    // Both bounds belong to the period.
    if (f.from) {
        w.sql += QStringLiteral(" AND r.called_at >= ?");
        w.binds << packed(*f.from);
    }
    if (f.to) {
        w.sql += QStringLiteral(" AND r.called_at <= ?");
        w.binds << packed(*f.to);
    }
    if (!f.users.isEmpty()) {
        w.sql += QStringLiteral(" AND r.user_no IN (%1)").arg(placeholders(int(f.users.size())));
        for (int u : f.users)
            w.binds << u;
    }
    if (!f.device.isEmpty()) {
        w.sql += QStringLiteral(" AND r.device_id = (SELECT id FROM devices WHERE name = ?)");
        w.binds << f.device;
    }
    if (!f.categories.isEmpty()) {
        // "+": the calls of a category come in the order of the sort, never
        // from the category index with a sort of them all after.
        w.sql += QStringLiteral(" AND +");
        w += categoryKey();
        w.sql += QStringLiteral(" IN (%1)").arg(placeholders(int(f.categories.size())));
        for (int c : f.categories)
            w.binds << c;
    }
    if (!f.numberContains.isEmpty()) {
        // The digits shown are a part of the number: a number that lacks the
        // text is passed over before its shown part is cut out.
        w.sql += QStringLiteral(" AND r.digits LIKE ? ESCAPE '\\'");
        w.binds << likeContains(f.numberContains);
        // While numbers are masked the text must also be in the digits shown, else a call would be
        // found by digits the view does not show.
        if (!f.fullNumbers) {
            w.sql += QStringLiteral(" AND %1 LIKE ? ESCAPE '\\'")
                         .arg(NumberMask::shownDigitsSql(
                             QStringLiteral("r.digits"), hiddenOfRow(), m_maskDigits));
            w.binds << likeContains(f.numberContains);
        }
    }
    return w;
}

// Gives the whole result as one statement. r.id closes the order so that equal calls keep a fixed
// place; without it, reading by LIMIT and OFFSET could give a call twice or pass it over between
// two pages.
SqlPart CallViewQuery::rows(const CallFilter &filter, CallColumn sortBy, bool descending) const
{
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    SqlPart q { rowColumns(), {} };
    SqlPart order;
    switch (sortBy) {
    case CallColumn::DateTime:
        order.sql = QStringLiteral("r.called_at") + dir;
        break;
    case CallColumn::User:
        order.sql = QStringLiteral("r.user_no") + dir + QStringLiteral(", r.called_at") + dir;
        break;
    case CallColumn::Name:
        order = nameOfRow();
        order.sql += dir + QStringLiteral(", r.user_no") + dir;
        break;
    case CallColumn::Number:
        order.sql = QStringLiteral("r.digits") + dir;
        break;
    case CallColumn::Category:
        order = categoryKey();
        order.sql += dir;
        break;
    case CallColumn::Device:
        order.sql = QStringLiteral("d.name") + dir + QStringLiteral(", r.called_at") + dir;
        break;
    }
    if (sortBy == CallColumn::DateTime && filter.users.size() > 1 && m_mergesUnions) {
        // One part per user, each in the order of its user's index, merged:
        // no sort of every call of the users.
        SqlPart merged;
        // The users must differ: UNION ALL would repeat the calls of one listed twice, where IN
        // would not.
        for (int u : filter.users) {
            CallFilter one = filter;
            one.users = { u };
            if (!merged.sql.isEmpty())
                merged.sql += QStringLiteral(" UNION ALL ");
            merged.sql += QString(q.sql).replace(
                QStringLiteral(" FROM records r"), QStringLiteral(", r.id FROM records r"));
            merged += where(one);
        }
        // A union can be ordered only by its result columns, so r.id is selected as the seventh: 1
        // is the time, 7 the id. Readers of the first six are not affected.
        merged.sql += QStringLiteral(" ORDER BY 1%1, 7%1").arg(dir);
        return merged;
    }
    // The conditions are added before the order, in text and binds alike: an order by name brings
    // binds of its own.
    q += where(filter);
    q.sql += QStringLiteral(" ORDER BY ");
    q += order;
    q.sql += QStringLiteral(", r.id") + dir;
    return q;
}

// NULLIF makes an empty name NULL, so that it falls to the built-in one as in
// EntryNameBook::held(). User 0 gets the text for everyone, user 7 the user text, a space and 7.
// The binds stand in the order of their question marks.
SqlPart CallViewQuery::nameOfRow() const
{
    // The name the view shows: the one the user held on the call's day (a
    // call without a date: the one held now), else the built-in one.
    SqlPart q { QStringLiteral("COALESCE(NULLIF((SELECT n.name FROM entry_names n WHERE "
                               "n.device_id = r.device_id AND n.entry_no = r.user_no"),
        {} };
    if (m_namesDated)
        q.sql += QStringLiteral(" AND n.from_day <= COALESCE(%1, 99991231) ORDER BY n.from_day "
                                "DESC")
                     .arg(PackedCallTime::dayKeySql(QStringLiteral("r.called_at")));
    q.sql += QStringLiteral(" LIMIT 1), ''), CASE WHEN r.user_no = 0 THEN ? ELSE ? || r.user_no "
                            "END)");
    q.binds << m_names.everyoneText() << m_names.userText() + QLatin1Char(' ');
    return q;
}

// Gives one statement for each pair of name and user, in the order of the names; read one after
// another they are the calls sorted by name. The caller adds the order within a name. A user
// missing from users has no statement, so the lists must cover whoever has calls.
QList<SqlPart> CallViewQuery::nameGroups(const CallFilter &filter, bool descending,
    const QList<QPair<qint64, QString>> &devices, const QHash<qint64, QList<int>> &users,
    const QStringList &keys) const
{
    // A part of the calls of one device and user: those of the days one of
    // its names held (from lo, before hi; packed times, -1 for no bound).
    // The undated ones take the name held now, the last.
    struct Part {
        qint64 device;
        qint64 lo;
        qint64 hi;
    };
    // The same name and user on several devices, or in several periods:
    // their calls in archive order.
    QMap<QPair<QString, int>, QList<Part>> groups;
    for (const auto &[id, device] : devices)
        if (filter.device.isEmpty() || filter.device == device)
            for (int u : users.value(id))
                if (filter.users.isEmpty() || filter.users.contains(u)) {
                    const QList<EntryNameBook::Held> periods = m_names.periods(device, u);
                    for (int i = 0; i < periods.size(); ++i) {
                        const int from = periods.at(i).from;
                        // A day becomes the packed time of its midnight: 20260301 gives
                        // 202603010000. If Bob follows Ann on that day, it is the hi of Ann's part
                        // and the lo of Bob's, and no call falls in both.
                        const qint64 lo = from > 0 ? qint64(from) * 10000 : -1;
                        const qint64 hi
                            = i + 1 < periods.size() ? qint64(periods.at(i + 1).from) * 10000 : -1;
                        groups[qMakePair(periods.at(i).name, u)].append({ id, lo, hi });
                    }
                }
    // A QMap keeps its keys sorted, here by name and then user. Names compare as QString does, by
    // code unit, not by the rules of a language or of the database.
    QList<QPair<QString, int>> names = groups.keys();
    if (descending)
        std::reverse(names.begin(), names.end());
    QList<SqlPart> out;
    for (const auto &name : names) {
        SqlPart q { rowColumns(keys), {} };
        q += where(filter);
        const QList<Part> &parts = groups.value(name);
        q.sql += QStringLiteral(" AND r.user_no = ?");
        q.binds << name.second;
        const bool whole = std::all_of(
            parts.begin(), parts.end(), [](const Part &p) { return p.lo < 0 && p.hi < 0; });
        if (whole) {
            q.sql
                += QStringLiteral(" AND r.device_id IN (%1)").arg(placeholders(int(parts.size())));
            for (const Part &p : parts)
                q.binds << p.device;
        } else {
            // "+": the time only picks the calls; the index of user, device
            // and id still gives them in archive order.
            QStringList any;
            for (const Part &p : parts) {
                QString one = QStringLiteral("(r.device_id = ?");
                q.binds << p.device;
                if (p.lo >= 0) {
                    // The last period has no end and takes the undated calls, which the comparison
                    // alone would drop. Earlier periods lose them through their upper bound, so an
                    // undated call is read once.
                    one += p.hi < 0
                        ? QStringLiteral(" AND (+r.called_at >= ? OR r.called_at IS NULL)")
                        : QStringLiteral(" AND +r.called_at >= ?");
                    q.binds << p.lo;
                }
                if (p.hi >= 0) {
                    one += QStringLiteral(" AND +r.called_at < ?");
                    q.binds << p.hi;
                }
                any << one + QLatin1Char(')');
            }
            // The brackets hold the ORs together: AND binds tighter, and the filter would
            // otherwise apply to the first part alone.
            q.sql += QStringLiteral(" AND (") + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        }
        out << q;
    }
    return out;
}

QList<SqlPart> CallViewQuery::rowsByName(const CallFilter &filter, bool descending,
    const QList<QPair<qint64, QString>> &devices, const QHash<qint64, QList<int>> &users) const
{
    QList<SqlPart> out = nameGroups(filter, descending, devices, users, {});
    // The index of user, device and id gives a name's calls in archive
    // order: read from its start, not sorted first.
    for (SqlPart &q : out)
        q.sql += QStringLiteral(" ORDER BY r.id")
            + (descending ? QStringLiteral(" DESC") : QString());
    return out;
}

// devices must be in ascending order of name for both directions, as a descending sort turns the
// list round here.
QList<SqlPart> CallViewQuery::rowsByDevice(
    const CallFilter &filter, bool descending, const QList<qint64> &devices) const
{
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    QList<SqlPart> out;
    for (qint64 id : devices) {
        SqlPart q { rowColumns(), {} };
        q += where(filter);
        q.sql += QStringLiteral(" AND r.device_id = ? ORDER BY r.called_at%1, r.id%1").arg(dir);
        q.binds << id;
        if (descending)
            out.prepend(q);
        else
            out << q;
    }
    return out;
}

// Gives parts whose rows, read one after another, are the whole result in order. Sorts by name,
// device or user are cut up so that each part can follow an index. With paged reads most parts
// carry keys to go on from; a part without keys is read by cursor or by offset. Where the devices
// or names needed for the cut cannot be read, one statement that sorts everything takes their
// place.
QList<CallRowsPart> CallViewQuery::sorted(
    QSqlDatabase db, const CallFilter &filter, CallColumn sortBy, bool descending) const
{
    const bool keyset = ArchiveDialect::of(db).pagedReads;
    const auto whole = [](const QList<SqlPart> &statements) {
        QList<CallRowsPart> out;
        for (const SqlPart &s : statements) {
            CallRowsPart p;
            p.statement = s;
            p.base = s;
            out << p;
        }
        return out;
    };
    const QString time = QStringLiteral("r.called_at");
    const QStringList id { QStringLiteral("r.id") };
    if (sortBy == CallColumn::Name) {
        // A name is a device's entry name: the few names are sorted here, the
        // calls of each are read in archive order. Only the users that have
        // calls, from the counts per day.
        QSqlQuery d(db);
        d.setForwardOnly(true);
        // On a server each user and device from the index of users, one step
        // each: the counts per day are millions of rows there.
        const QString skipScan = QStringLiteral(
            "WITH RECURSIVE p AS ((SELECT user_no, device_id FROM %1 WHERE user_no IS NOT NULL "
            "ORDER BY user_no, device_id LIMIT 1) UNION ALL SELECT n.user_no, n.device_id FROM p, "
            "LATERAL (SELECT r.user_no, r.device_id FROM %1 r WHERE (r.user_no, r.device_id) > "
            "(p.user_no, p.device_id) ORDER BY r.user_no, r.device_id LIMIT 1) n) SELECT "
            "p.device_id, d.name, p.user_no FROM p JOIN devices d ON d.id = p.device_id")
                                     .arg(m_source);
        // The next statement is tried only when the one before failed to run. A result without
        // rows is a success and gives no parts.
        if (!(keyset && d.exec(skipScan))
            && !d.exec(
                QStringLiteral("SELECT DISTINCT c.device_id, d.name, c.user_no FROM call_days c "
                               "JOIN devices d ON d.id = c.device_id")))
            // An archive read as an older version left it: one sort of all.
            return whole({ rows(filter, sortBy, descending) });
        QList<QPair<qint64, QString>> devices;
        QHash<qint64, QList<int>> users;
        while (d.next()) {
            const qint64 id = d.value(0).toLongLong();
            if (!users.contains(id))
                devices.append({ id, d.value(1).toString() });
            users[id] << d.value(2).toInt();
        }
        if (!keyset)
            return whole(rowsByName(filter, descending, devices, users));
        QList<CallRowsPart> out;
        // Here id is the list of key columns again, which the loop above hid. Within a name r.id
        // is the only key, so there is no split at NULL.
        for (const SqlPart &group : nameGroups(filter, descending, devices, users, id)) {
            CallRowsPart p;
            p.base = group;
            p.keys = id;
            p.descending = descending;
            p.statement = group;
            p.statement.sql += QStringLiteral(" ORDER BY r.id")
                + (descending ? QStringLiteral(" DESC") : QString());
            out << p;
        }
        return out;
    }
    if (sortBy == CallColumn::Device) {
        // Each device's calls from its own index: no sort of every call.
        QSqlQuery d(db);
        QList<qint64> devices;
        if (!d.exec(QStringLiteral("SELECT id FROM devices ORDER BY name")))
            return whole({ rows(filter, sortBy, descending) });
        while (d.next())
            devices << d.value(0).toLongLong();
        if (!keyset)
            return whole(rowsByDevice(filter, descending, devices));
        if (descending)
            std::reverse(devices.begin(), devices.end());
        QList<CallRowsPart> out;
        for (qint64 device : devices)
            out += keyedParts(filter, { QStringLiteral(" AND r.device_id = ?"), { device } }, time,
                id, descending);
        return out;
    }
    if (!keyset)
        return whole({ rows(filter, sortBy, descending) });
    switch (sortBy) {
    case CallColumn::DateTime:
        return keyedParts(filter, {}, time, id, descending);
    case CallColumn::User: {
        // A user's calls in time order from the index of users: one part each.
        QList<int> users = filter.users;
        if (users.isEmpty()) {
            // The users that have calls, one step of the index each.
            QSqlQuery u(db);
            u.setForwardOnly(true);
            // Each step takes the lowest user number above the last: users 0, 3 and 7 give 0, 3, 7
            // and then NULL, which ends the recursion and is filtered out.
            if (u.exec(QStringLiteral("WITH RECURSIVE u(n) AS (SELECT MIN(user_no) FROM %1 UNION "
                                      "ALL SELECT (SELECT MIN(r.user_no) FROM %1 r WHERE "
                                      "r.user_no > u.n) FROM u WHERE u.n IS NOT NULL) SELECT n "
                                      "FROM u WHERE n IS NOT NULL")
                           .arg(m_source))) {
                while (u.next())
                    users << u.value(0).toInt();
            } else {
                users = archiveUsers(db, m_source);
            }
        }
        // The users of a filter may come in any order, but the order of the parts is the order of
        // the result.
        std::sort(users.begin(), users.end());
        if (descending)
            std::reverse(users.begin(), users.end());
        QList<CallRowsPart> out;
        for (int u : users) {
            CallFilter one = filter;
            one.users = { u };
            out += keyedParts(one, {}, time, id, descending);
        }
        return out;
    }
    case CallColumn::Number:
        return keyedParts(filter, {}, QStringLiteral("r.digits"), id, descending);
    case CallColumn::Category:
        if (m_keyed)
            return keyedParts(filter, {}, QStringLiteral("r.category"), id, descending);
        // Worked out from each number: paged by offset, until the calls are keyed.
        return whole({ rows(filter, sortBy, descending) });
    default:
        return whole({ rows(filter, sortBy, descending) });
    }
}

// Size 512 with offset 256 gives rows 257 to 768. The statement must order its rows completely, or
// the pages do not fit together.
SqlPart CallViewQuery::page(const SqlPart &statement, qint64 size, qint64 offset)
{
    SqlPart sql = statement;
    sql.sql += QStringLiteral(" LIMIT ? OFFSET ?");
    sql.binds << size << offset;
    return sql;
}

SqlPart CallViewQuery::archived(const CallFilter &filter) const
{
    SqlPart q { QStringLiteral("SELECT r.id, d.name, r.user_no, r.digits, r.call_year, "
                               "r.called_at, r.raw FROM ")
            + m_source
            + QStringLiteral(" r JOIN devices d ON d.id = "
                             "r.device_id"),
        {} };
    q += where(filter);
    q.sql += QStringLiteral(" ORDER BY r.id");
    return q;
}

// readCallTotals() reads these columns by position: day, device, user, category, calls. The binds
// of the category expression come before those of where(), as their texts do.
SqlPart CallViewQuery::totals(const CallFilter &filter) const
{
    // The day first: the rows come in time order from the index, so the groups
    // form as they are read. "+" keeps the planner off the device and user
    // indexes, whose order would cost a lookup of every row.
    SqlPart q { QStringLiteral("SELECT %1, +r.device_id, +r.user_no, ")
                    .arg(PackedCallTime::dayKeySql(QStringLiteral("r.called_at"))),
        {} };
    q += m_categories.sqlIndex(QStringLiteral("r.digits"));
    q.sql += QStringLiteral(", COUNT(*) FROM ") + m_source + QStringLiteral(" r");
    q += where(filter);
    q.sql += QStringLiteral(" GROUP BY 1, 2, 3, 4");
    return q;
}

namespace {

// A failed read gives an empty list, which leaves the totals with empty device names instead of
// failing them.
QHash<qint64, QString> deviceNames(QSqlDatabase db)
{
    QHash<qint64, QString> devices;
    QSqlQuery d(db);
    if (d.exec(QStringLiteral("SELECT id, name FROM devices")))
        while (d.next())
            devices.insert(d.value(0).toLongLong(), d.value(1).toString());
    return devices;
}

} // namespace

QStringList categoryPrefixes(const CallCategories &categories)
{
    QStringList out;
    for (const CategoryRule &r : categories.rules())
        out << r.prefix;
    return out;
}

// Hands over the calls in time order, with 0 for a missing time and -1 for a missing category.
// visit returns false to stop early, which still counts as success; the function gives false only
// for a database error. error may be null.
bool forEachRow(QSqlDatabase db, const CallViewQuery &query, const CallFilter &filter,
    QString *error, const CallRowVisitor &visit)
{
    query.followArchive(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const SqlPart sql = query.rows(filter, CallColumn::DateTime, false);
    if (!sql.prepare(q) || !q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        const QVariant at = q.value(0);
        if (!visit(at.isNull() ? 0 : at.toLongLong(), q.value(1).toString(), q.value(2).toInt(),
                q.value(3).toString(), q.value(4).toInt(),
                q.value(5).isNull() ? -1 : q.value(5).toInt()))
            return true;
    }
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

// No value from readDayTotals() means that the counts per day cannot answer this filter or could
// not be read. It gives no error text, so the only error reported is that of counting the calls.
std::optional<CallTotals> readTotals(
    QSqlDatabase db, const CallViewQuery &query, const CallFilter &filter, QString *error)
{
    if (std::optional<CallTotals> t = readDayTotals(db, query, filter))
        return t;
    return readCallTotals(db, query, filter, error);
}

namespace {

// The counts of `days` (a statement over call_days, its WHERE included)
// summed by the server twice: per device and user, and per day, each by the
// lead of the number. A category filter takes the leads of its categories.
std::optional<CallTotals> readDayTotalsApart(
    QSqlDatabase db, const CallViewQuery &query, const CallFilter &f, SqlPart days)
{
    const CallCategories &categories = query.categories();
    if (!f.categories.isEmpty()) {
        QStringList leads;
        for (const QString &lead : categoryPrefixes(categories) + QStringList { QString() })
            if (f.categories.contains(categories.indexOf(lead)) && !leads.contains(lead))
                leads << lead;
        // When no lead fits, a false condition stands in for the list, as this server does not
        // accept an empty IN.
        if (leads.isEmpty()) {
            days.sql += QStringLiteral(" AND 1 = 0");
        } else {
            days.sql += QStringLiteral(" AND lead IN (%1)").arg(placeholders(int(leads.size())));
            // "" bound as an empty text: a null one would be NULL.
            for (const QString &lead : leads)
                days.binds << (lead.isEmpty() ? QString(QLatin1String("")) : lead);
        }
    }
    // The statement reads day, device_id, user_no, lead, calls: summed twice
    // in one statement, whose two halves the server may sum side by side.
    const auto summed = [&](int part, const QString &columns, const QString &groups) {
        // Each half copies days with its binds, so they are bound twice, in order. The replace
        // looks for the exact SELECT text that readDayTotals() writes: change both together, or
        // the columns are left as they were.
        SqlPart q = days;
        q.sql.replace(QStringLiteral("SELECT day, device_id, user_no, lead, calls FROM"),
            QStringLiteral("SELECT %1, %2, SUM(calls) FROM").arg(part).arg(columns));
        q.sql += QStringLiteral(" GROUP BY ") + groups;
        return q;
    };
    // The first column tells the halves apart: 1 has device and user with day 0, 2 has the day
    // with device and user 0.
    SqlPart sql = summed(1, QStringLiteral("0, device_id, user_no, lead"),
        QStringLiteral("device_id, user_no, lead"));
    sql.sql += QStringLiteral(" UNION ALL ");
    sql += summed(2, QStringLiteral("day, 0, 0, lead"), QStringLiteral("day, lead"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!sql.prepare(q) || !q.exec())
        return std::nullopt;
    CallTotals t;
    t.apart = true;
    t.categoryCount = int(categories.names().size());
    QHash<QString, int> categoryOf;
    const auto category = [&](const QString &lead) {
        auto c = categoryOf.constFind(lead);
        if (c == categoryOf.constEnd())
            c = categoryOf.insert(lead, categories.indexOf(lead));
        return *c;
    };
    // Several leads may share a category: added up here.
    std::map<std::tuple<int, int, qint64, int, int>, qint64> cells;
    // Two leads of one category with 5 and 3 calls, for the same device and user, become one cell
    // of 8.
    while (q.next())
        cells[std::make_tuple(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toLongLong(),
            q.value(3).toInt(), category(q.value(4).toString()))]
            += q.value(5).toLongLong();
    if (q.lastError().isValid())
        return std::nullopt;
    // After the sums are read: one statement at a time on the connection.
    const QHash<qint64, QString> devices = deviceNames(db);
    for (const auto &[key, calls] : cells) {
        const bool perUser = std::get<0>(key) == 1;
        CallTotals::Cell c;
        c.day = std::get<1>(key);
        c.device = perUser ? devices.value(std::get<2>(key)) : QString();
        c.user = std::get<3>(key);
        c.category = std::get<4>(key);
        c.calls = calls;
        (perUser ? t.userCells : t.dayCells) << c;
    }
    return t;
}

} // namespace

// Answers from the counts per day without reading the calls. They know only whole days and the
// lead of a number, so a filter on digits or on part of a day gives no value, and so do counts not
// kept for the present prefixes. The caller then has to count the calls.
std::optional<CallTotals> readDayTotals(
    QSqlDatabase db, const CallViewQuery &query, const CallFilter &f)
{
    if (!f.numberContains.isEmpty() || !f.wholeDays())
        return std::nullopt;
    const CallCategories &categories = query.categories();
    if (!CallSummary::keptBy(db, categoryPrefixes(categories)))
        return std::nullopt;

    SqlPart sql { QStringLiteral("SELECT day, device_id, user_no, lead, calls FROM call_days "
                                 "WHERE calls > 0"),
        {} };
    if (f.from || f.to)
        sql.sql += QStringLiteral(" AND day > 0"); // undated calls are in no period
    if (f.from) {
        sql.sql += QStringLiteral(" AND day >= ?");
        sql.binds << dayKey(f.from->date());
    }
    if (f.to) {
        sql.sql += QStringLiteral(" AND day <= ?");
        sql.binds << dayKey(f.to->date());
    }
    if (!f.users.isEmpty()) {
        sql.sql += QStringLiteral(" AND user_no IN (%1)").arg(placeholders(int(f.users.size())));
        for (int u : f.users)
            sql.binds << u;
    }
    if (!f.device.isEmpty()) {
        sql.sql += QStringLiteral(" AND device_id = (SELECT id FROM devices WHERE name = ?)");
        sql.binds << f.device;
    }
    if (ArchiveDialect::of(db).engine == ArchiveDialect::Engine::Postgres)
        return readDayTotalsApart(db, query, f, sql);
    QSqlQuery q(db);
    q.setForwardOnly(!ArchiveDialect::of(db).pagedReads);
    if (!sql.prepare(q) || !q.exec())
        return std::nullopt;

    // Several prefixes may share a category: their counts are added up, in
    // the order of day, device, user and category.
    const QSet<int> onlyCategories(f.categories.begin(), f.categories.end());
    QHash<QString, int> categoryOf;
    std::map<std::tuple<int, qint64, int, int>, qint64> cells;
    while (q.next()) {
        const QString lead = q.value(3).toString();
        auto c = categoryOf.constFind(lead);
        if (c == categoryOf.constEnd())
            c = categoryOf.insert(lead, categories.indexOf(lead));
        // The table holds leads and no categories, so the category filter is applied to the rows
        // read.
        if (!onlyCategories.isEmpty() && !onlyCategories.contains(*c))
            continue;
        cells[std::make_tuple(q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toInt(), *c)]
            += q.value(4).toLongLong();
    }
    if (q.lastError().isValid())
        return std::nullopt;
    const QHash<qint64, QString> devices = deviceNames(db);
    CallTotals t;
    t.categoryCount = int(categories.names().size());
    for (const auto &[key, calls] : cells) {
        CallTotals::Cell c;
        c.day = std::get<0>(key);
        c.device = devices.value(std::get<1>(key));
        c.user = std::get<2>(key);
        c.category = std::get<3>(key);
        c.calls = calls;
        t.cells << c;
    }
    return t;
}

// Counts the calls themselves, so it serves any filter that where() can express. It does not call
// followArchive(), which must have run for this archive.
std::optional<CallTotals> readCallTotals(
    QSqlDatabase db, const CallViewQuery &query, const CallFilter &filter, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(!ArchiveDialect::of(db).pagedReads);
    const SqlPart sql = query.totals(filter);
    if (!sql.prepare(q) || !q.exec()) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    const QHash<qint64, QString> devices = deviceNames(db);
    CallTotals t;
    t.categoryCount = int(query.categories().names().size());
    while (q.next()) {
        CallTotals::Cell c;
        c.day = q.value(0).isNull() ? 0 : q.value(0).toInt();
        c.device = devices.value(q.value(1).toLongLong());
        c.user = q.value(2).toInt();
        c.category = q.value(3).toInt();
        c.calls = q.value(4).toLongLong();
        t.cells << c;
    }
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    return t;
}

// Tries the statements in turn, the next only when the one before could not run; if all fail the
// list is empty. Each gives a user once, in ascending order. source is used by the first alone.
QList<int> archiveUsers(QSqlDatabase db, const QString &source)
{
    QList<int> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // From the counts per day, a few rows a day, rather than every call; an
    // archive older than the counts has only the calls. On a server, where
    // the counts are millions of rows, one step of the index of users each.
    const bool server = ArchiveDialect::of(db).engine == ArchiveDialect::Engine::Postgres;
    if (!(server
            && q.exec(QStringLiteral(
                "WITH RECURSIVE u(n) AS (SELECT MIN(user_no) FROM %1 UNION ALL SELECT "
                "(SELECT MIN(r.user_no) FROM %1 r WHERE r.user_no > u.n) FROM u WHERE u.n "
                "IS NOT NULL) SELECT n FROM u WHERE n IS NOT NULL ORDER BY n")
                          .arg(source)))
        && !q.exec(QStringLiteral(
            "SELECT DISTINCT user_no FROM call_days WHERE calls > 0 ORDER BY user_no"))
        && !q.exec(QStringLiteral(
            "SELECT DISTINCT user_no FROM records WHERE user_no IS NOT NULL ORDER BY user_no")))
        return out;
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

// Refills the book. If the names cannot be read it stays empty and the built-in names show. Where
// names are not dated, each holds from day 0.
void loadEntryNames(QSqlDatabase db, EntryNameBook &book)
{
    book.clearNames();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool dated = EntryNames::dated(db);
    if (!q.exec(QStringLiteral("SELECT d.name, n.entry_no, %1, n.name FROM entry_names n JOIN "
                               "devices d ON d.id = n.device_id ORDER BY d.name, n.entry_no%2")
                    .arg(dated ? QStringLiteral("n.from_day") : QStringLiteral("0"),
                        dated ? QStringLiteral(", n.from_day") : QString())))
        return;
    QString device;
    int entry = -1;
    QList<EntryNameBook::Held> names;
    while (q.next()) {
        const QString d = q.value(0).toString();
        const int e = q.value(1).toInt();
        // The rows are sorted by device and entry, so a change of either means that the names
        // gathered so far are complete. Within an entry they come by from_day, the order held()
        // needs.
        if (d != device || e != entry) {
            if (entry >= 0)
                book.setHistory(device, entry, names);
            names.clear();
            device = d;
            entry = e;
        }
        names << EntryNameBook::Held { q.value(2).toInt(), q.value(3).toString() };
    }
    // No change follows the last entry, so it is stored here. entry is still -1 when there were no
    // rows.
    if (entry >= 0)
        book.setHistory(device, entry, names);
}

namespace ViewerTimeouts {

// The last argument, false, makes the setting last for the session and not just the transaction.
// The server takes 0 as no limit, and a negative ms becomes 0. Other engines are left alone and
// report success.
bool set(QSqlDatabase db, int ms)
{
    if (ArchiveDialect::of(db).engine != ArchiveDialect::Engine::Postgres)
        return true;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT set_config('statement_timeout', ?, false)"));
    q.addBindValue(QString::number(std::max(0, ms)));
    return q.exec();
}

bool isTimeout(const QSqlError &error)
{
    // query_canceled: on the viewer's sessions only their time limit cancels.
    return error.nativeErrorCode() == QLatin1String("57014");
}

// Lifts the limit for as long as the object lives. The destructor sets restoreMs as given, not a
// value read from the session, so the caller must pass the limit that is to hold afterwards.
Lifted::Lifted(QSqlDatabase db, int restoreMs)
    : m_db(db)
    , m_restore(restoreMs)
{
    set(m_db, 0);
}

Lifted::~Lifted()
{
    set(m_db, m_restore);
}

} // namespace ViewerTimeouts
