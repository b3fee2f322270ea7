#include "archive/callalerts.h"
#include "archive/archivekeys.h"

#include "archive/accesslog.h"
#include "archive/alertkey.h"
#include "archive/archivedialect.h"
#include "archive/archivetransaction.h"
#include "archive/categorystore.h"
#include "archive/packedcalltime.h"
#include "archive/retention.h"
#include "archive/sqlpart.h"
#include "base/logging.h"
#include "base/platform/systemuser.h"
#include "lang/extratexts.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <vector>

namespace {

const QString kRulesName = QStringLiteral("rules");
constexpr qint64 kLatestPacked = PackedCallTime::latest;

// ---- the calendar in SQL -------------------------------------------------------
// A call's time taken apart as PackedCallTime does, the same on both databases.

QString monthDayOf(const QString &c)
{
    return PackedCallTime::monthDaySql(c);
}

QString minuteOfDay(const QString &c)
{
    return PackedCallTime::minuteOfDaySql(c);
}

QString weekdayOf(const QString &c)
{
    return PackedCallTime::weekdaySql(c);
}

qint64 packedMinus(qint64 packed, int days)
{
    return PackedCallTime(packed).addDays(-days).value();
}

// ---- prefixes ------------------------------------------------------------------

// Numbers starting with any of the prefixes ("0 = 1" for none). Compared as
// cut text: as ranges of text the planner would take the index of the digits
// and sort what the rules then read in time order. Where text compares as
// bytes (SQLite), the range that holds every prefix is tested first, out of
// the index's reach (+): most numbers fall outside it, and a comparison costs
// a fifth of a cut.
SqlPart startsWith(const QString &column, const QStringList &prefixes, bool bytesFirst)
{
    if (prefixes.isEmpty())
        return { QStringLiteral("0 = 1"), {} };
    SqlPart part { QStringLiteral("("), {} };
    if (bytesFirst) {
        QByteArray low, high;
        for (const QString &p : prefixes) {
            const QByteArray bytes = p.toLatin1();
            // Every number starting with p lies in [p, p with its last byte one up).
            QByteArray above = bytes;
            if (above.isEmpty() || quint8(above.back()) == 0xFF) {
                low.clear();
                high.clear();
                break;
            }
            above.back() = char(above.back() + 1);
            if (low.isNull() || bytes < low)
                low = bytes;
            if (high.isNull() || above > high)
                high = above;
        }
        if (!high.isEmpty()) {
            part.sql += QStringLiteral("+%1 >= ? AND +%1 < ? AND (").arg(column);
            part.binds << QString::fromLatin1(low) << QString::fromLatin1(high);
        } else {
            part.sql += QLatin1Char('(');
        }
    } else {
        part.sql += QLatin1Char('(');
    }
    for (int i = 0; i < prefixes.size(); ++i) {
        part.sql += QStringLiteral("%1substr(%2, 1, %3) = ?")
                        .arg(i ? QStringLiteral(" OR ") : QString(), column)
                        .arg(prefixes.at(i).size());
        part.binds << prefixes.at(i);
    }
    part.sql += QStringLiteral("))");
    return part;
}

SqlPart inList(const QString &expression, const QVariantList &values)
{
    return { QStringLiteral("%1 IN (%2)").arg(expression, placeholders(int(values.size()))),
        values };
}

// The country codes of two digits; 1 and 7 are codes of one digit, every other
// code has three.
const char *const kTwoDigitCountries[]
    = { "20", "27", "30", "31", "32", "33", "34", "36", "39", "40", "41", "43", "44", "45", "46",
          "47", "48", "49", "51", "52", "53", "54", "55", "56", "57", "58", "60", "61", "62", "63",
          "64", "65", "66", "81", "82", "84", "86", "90", "91", "92", "93", "94", "95", "98" };

// "00" and the country code of an international number in column.
SqlPart countryPrefix(const QString &column)
{
    // A number starting 001 gives "001", one starting 0039 gives "0039", and one starting 00351
    // gives "00351", as 35 is not in the list. The result groups the calls by country. The codes 1
    // and 7 are bound before the list because their markers come first in the text.
    QVariantList two;
    for (const char *code : kTwoDigitCountries)
        two << QString::fromLatin1(code);
    SqlPart part { QStringLiteral("CASE WHEN substr(%1, 3, 1) IN (?, ?) THEN substr(%1, 1, 3) "
                                  "WHEN substr(%1, 3, 2) IN (%2) THEN substr(%1, 1, 4) ELSE "
                                  "substr(%1, 1, 5) END")
                       .arg(column, placeholders(int(two.size()))),
        { QStringLiteral("1"), QStringLiteral("7") } };
    part.binds += two;
    return part;
}

// Finds the bursts among one pass over the calls in the order of each user's
// calls (device and user, then time and id): a call is the Nth of a burst when
// the call N-1 before it by the same user came less than the window before;
// the first such call of a run (the call just before it was none) starts the
// burst, so one burst is one alert. Time order is the order of the packed
// times; only calls just after midnight need the calendar for their gap.
class BurstFinder {
public:
    BurstFinder(int calls, int minutes)
        : m_calls(std::max(1, calls))
        , m_minutes(minutes)
        , m_times(size_t(std::max(1, m_calls - 1)))
    {
    }

    // Whether the call starts a burst; caller: its device and user, as one
    // number (the fewer values read, the quicker a pass over every call).
    bool add(qint64 caller, qint64 calledAt)
    {
        if (m_k == 0 || caller != m_caller) {
            m_caller = caller;
            m_k = 0;
            m_lastNth = -1;
        }
        // A burst of one call: the call "N-1 before" is the call itself.
        const size_t slot = m_calls > 1 ? size_t(m_k % (m_calls - 1)) : 0;
        const qint64 before = m_calls > 1 ? m_times[slot] : calledAt;
        bool starts = false;
        if (m_k >= m_calls - 1 && within(calledAt, before)) {
            starts = m_lastNth < 0 || m_lastNth < m_k - 1;
            m_lastNth = m_k;
        }
        m_times[slot] = calledAt;
        ++m_k;
        return starts;
    }

private:
    bool within(qint64 a, qint64 b) const
    {
        const PackedCallTime at(a), before(b);
        if (a / 10000 == b / 10000)
            return at.minuteOfDay() - before.minuteOfDay() < m_minutes;
        if (at.minuteOfDay() >= m_minutes)
            return false;
        return at.minutesSince1970() - before.minutesSince1970() < m_minutes;
    }

    int m_calls;
    int m_minutes;
    std::vector<qint64> m_times; // the last N-1 calls' times, by place modulo N-1
    qint64 m_caller = 0;
    qint64 m_k = 0; // the call's place in its user's calls, from 0
    qint64 m_lastNth = -1; // the place of the last Nth call
};

} // namespace

// The calls a run looks at: those a batch added, or those of a period.
struct CallAlerts::Scope {
    const PerCallAlerts *decided = nullptr; // a batch's per-call rules, decided by its import
    qint64 batch = 0;
    qint64 firstId = 0;
    qint64 lastId = 0;
    qint64 from = 0;
    qint64 to = kLatestPacked;
    qint64 device = 0; // a batch's

    // What a rule reads around the calls in question: a batch's own device
    // alone (every rule looks at the calls of one device), so imports of many
    // devices at once do not each read all the others' calls of those days.
    SqlPart around(const QString &alias) const
    {
        if (device > 0)
            return { QStringLiteral(" AND %1.device_id = ?").arg(alias), { device } };
        return { QString(), {} };
    }

    // The alias is the name the records, or a selection made from them, have in the caller's
    // statement; for a batch that selection must carry download_id. The id range narrows the
    // search, and download_id drops a call of another batch within it. A period never matches a
    // call without a time, since BETWEEN is not true for NULL; a batch can.
    SqlPart where(const QString &alias) const
    {
        if (batch > 0)
            return { QStringLiteral("%1.download_id = ? AND %1.id BETWEEN ? AND ?").arg(alias),
                { batch, firstId, lastId } };
        return { QStringLiteral("%1.called_at BETWEEN ? AND ?").arg(alias), { from, to } };
    }
};

namespace {

bool startsWithAny(const QString &digits, const QStringList &prefixes)
{
    for (const QString &p : prefixes)
        if (digits.startsWith(p))
            return true;
    return false;
}

} // namespace

PerCallAlerts::PerCallAlerts(const QString &rulesText, const CallCategories &categories)
    : m_text(rulesText)
    , m_rules(AlertRules::parse(rulesText).rules)
    , m_cats(categories)
{
    const size_t n = size_t(m_rules.size());
    m_decides.assign(n, false);
    m_found.resize(n);
    m_categories.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const AlertRule &rule = m_rules.at(qsizetype(i));
        switch (rule.kind) {
        case AlertRule::Kind::Emergency:
            m_emergency += rule.prefixes;
            break;
        case AlertRule::Kind::Watch:
            for (const QString &name : rule.categories)
                if (const qsizetype c = m_cats.names().indexOf(name); c >= 0)
                    m_categories[i] << int(c);
            break;
        case AlertRule::Kind::OutOfHours:
            break;
        default:
            continue;
        }
        m_decides[i] = m_any = true;
    }
}

void PerCallAlerts::test(qint64 recordId, const QString &digits, qint64 calledAt)
{
    if (!m_any)
        return;
    // As the statements' "base": no rule but the emergency one alerts an
    // emergency call.
    const bool emergency = startsWithAny(digits, m_emergency);
    for (size_t i = 0; i < m_decides.size(); ++i) {
        if (!m_decides[i])
            continue;
        const AlertRule &rule = m_rules.at(qsizetype(i));
        bool alerts = false;
        switch (rule.kind) {
        case AlertRule::Kind::Emergency:
            alerts = startsWithAny(digits, rule.prefixes);
            break;
        case AlertRule::Kind::Watch:
            alerts = !emergency
                && (startsWithAny(digits, rule.prefixes)
                    || (!m_categories[i].isEmpty()
                        && m_categories[i].contains(m_cats.indexOf(digits))));
            break;
        case AlertRule::Kind::OutOfHours:
            if (!emergency && calledAt != 0) {
                const PackedCallTime t(calledAt);
                const qint64 minute = t.minuteOfDay();
                alerts = minute < rule.startMinute || minute >= rule.endMinute
                    || rule.holidays.contains(int(t.monthDay()))
                    || !rule.days.contains(int(t.weekday()));
            }
            break;
        default:
            break;
        }
        if (alerts)
            m_found[i].push_back(recordId);
    }
}

CallAlerts::CallAlerts(ArchiveSession archive)
    : m_archive(archive)
{
}

// Returns false so that a bool method can return the call itself. Methods with an optional result
// write "return fail(...), std::nullopt", where the comma operator discards the false.
bool CallAlerts::fail(ArchiveError::Kind kind, const QString &text)
{
    m_error.kind = kind;
    m_error.message = text;
    return false;
}

bool CallAlerts::fail(const QSqlError &error, const QString &doing)
{
    const ArchiveError::Kind kind = m_archive.connection.dialect().classify(error);
    QString detail = error.databaseText().trimmed();
    if (detail.isEmpty())
        detail = error.driverText().trimmed();
    return fail(kind == ArchiveError::Kind::None ? ArchiveError::Kind::Failed : kind,
        m_archive.texts.text(ArchiveKey::MessArchFallito)
                .arg(m_archive.connection.displayName(), doing)
            + QStringLiteral(" (%1)").arg(detail));
}

QString CallAlerts::phrase(ExtraTexts::Key key) const
{
    return m_archive.texts.text(key);
}

QString CallAlerts::currentUser()
{
    return systemUserName();
}

CallCategories CallAlerts::categories()
{
    if (m_categories)
        return *m_categories;
    const ExtraTexts texts;
    const QString other = texts.text(ArchiveKey::NomeCatAltro);
    const std::optional<CategoryStore::CategoryTable> table
        = CategoryStore(m_archive.connection, m_archive.texts).categoryTable();
    m_categories = table && table->kept
        ? CallCategories(table->rules, other)
        : CallCategories(CallCategories::defaultRules(texts), other);
    return *m_categories;
}

std::optional<QString> CallAlerts::rulesText()
{
    m_error = {};
    QSqlQuery q(m_archive.connection.database());
    if (!SqlPart {
            QStringLiteral("SELECT content FROM alert_rules WHERE name = ?"), { kRulesName } }
             .run(q))
        return fail(q.lastError(), phrase(ArchiveKey::FaseLetturaRegole)), std::nullopt;
    return q.next() ? q.value(0).toString() : AlertRules::defaultText(m_archive.texts);
}

bool CallAlerts::setRulesText(const QString &text)
{
    m_error = {};
    const AlertRules::Parsed parsed = AlertRules::parse(text, m_archive.texts);
    if (!parsed.errors.isEmpty())
        return fail(ArchiveError::Kind::Refused,
            phrase(ArchiveKey::MessRegoleNonValide).arg(parsed.errors.join(QStringLiteral("; "))));
    ArchiveTransaction t(m_archive.connection.database());
    // An empty text is no rule at all, stored as such (never NULL).
    QString normalised = text.isNull() ? QStringLiteral("") : text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!t.exec(QStringLiteral("DELETE FROM alert_rules WHERE name = ?"), { kRulesName })
        || !t.exec(QStringLiteral("INSERT INTO alert_rules(name, content) VALUES (?, ?)"),
            { kRulesName, normalised })
        || !t.commit())
        return fail(t.sqlError(), phrase(ArchiveKey::FaseScritturaRegole));
    return true;
}

std::optional<qint64> CallAlerts::raiseForBatch(qint64 batchId, const PerCallAlerts *decided)
{
    m_error = {};
    QSqlQuery q(m_archive.connection.database());
    q.prepare(QStringLiteral(
        "SELECT first_record_id, last_record_id, device_id FROM downloads WHERE id = ? AND "
        "calls_added > 0"));
    q.addBindValue(batchId);
    if (!q.exec())
        return fail(q.lastError(), phrase(ArchiveKey::FaseLetturaGruppo)), std::nullopt;
    if (!q.next() || q.value(0).isNull()) {
        // No call for the rules (retention took them): nothing is due.
        q.finish();
        if (!q.exec(
                QStringLiteral("UPDATE downloads SET alerts_due = 0 WHERE id = %1").arg(batchId)))
            return fail(q.lastError(), phrase(ArchiveKey::FaseValutaAvvisi)), std::nullopt;
        return qint64(0);
    }
    Scope scope;
    scope.decided = decided;
    scope.batch = batchId;
    scope.firstId = q.value(0).toLongLong();
    scope.lastId = q.value(1).toLongLong();
    scope.device = q.value(2).toLongLong();
    q.finish();
    return raise(scope);
}

std::optional<QList<qint64>> CallAlerts::raiseDue()
{
    m_error = {};
    QSqlQuery q(m_archive.connection.database());
    if (!q.exec(QStringLiteral("SELECT id FROM downloads WHERE alerts_due = 1 ORDER BY id")))
        return fail(q.lastError(), phrase(ArchiveKey::FaseLetturaGruppo)), std::nullopt;
    QList<qint64> due;
    while (q.next())
        due << q.value(0).toLongLong();
    q.finish();
    QList<qint64> done;
    for (qint64 batch : due) {
        if (!raiseForBatch(batch))
            return std::nullopt;
        done << batch;
    }
    return done;
}

// Runs the present rules on calls already in the archive. It only adds alerts: those raised
// earlier stay, even under a rule that has since been removed. A missing end leaves the period
// open on that side.
std::optional<qint64> CallAlerts::recheck(std::optional<qint64> from, std::optional<qint64> to)
{
    m_error = {};
    Scope scope;
    scope.from = from.value_or(0);
    scope.to = to.value_or(kLatestPacked);
    return raise(scope);
}

std::optional<qint64> CallAlerts::raise(const Scope &scope)
{
    const std::optional<QString> text = rulesText();
    if (!text)
        return std::nullopt;
    const QList<AlertRule> rules = AlertRules::parse(*text).rules;
    const CallCategories cats = categories();
    QSqlDatabase db = m_archive.connection.database();
    const QString doing = phrase(ArchiveKey::FaseValutaAvvisi);

    ArchiveTransaction t(db);
    if (!t.ok())
        return fail(t.sqlError(), doing), std::nullopt;

    // The times of the calls in question bound what each rule reads around them.
    qint64 low = 0, high = 0;
    {
        SqlPart bounds { QStringLiteral("SELECT MIN(r.called_at), MAX(r.called_at) FROM records r "
                                        "WHERE r.user_no IS NOT NULL AND "),
            {} };
        bounds += scope.where(QStringLiteral("r"));
        QSqlQuery q(db);
        if (!bounds.prepare(q) || !q.exec())
            return fail(q.lastError(), doing), std::nullopt;
        if (q.next() && !q.value(0).isNull()) {
            low = q.value(0).toLongLong();
            high = q.value(1).toLongLong();
        }
    }

    // A recheck, or a batch that holds most of the archive (a first import),
    // reads the index of each user's calls whole rather than sort its calls.
    bool readsMost = scope.batch == 0;
    if (!readsMost) {
        const std::optional<QVariantList> top
            = t.column(QStringLiteral("SELECT MAX(id) FROM records"));
        if (!top)
            return fail(t.sqlError(), doing), std::nullopt;
        readsMost
            = !top->isEmpty() && (scope.lastId - scope.firstId + 1) * 2 > top->first().toLongLong();
    }

    // A batch of most of the archive reads it whole, as it is, in index order.
    const SqlPart around
        = readsMost ? SqlPart { QString(), {} } : scope.around(QStringLiteral("r"));
    const bool bytes = m_archive.connection.dialect().engine == ArchiveDialect::Engine::Sqlite;
    QStringList emergency;
    for (const AlertRule &rule : rules)
        if (rule.kind == AlertRule::Kind::Emergency)
            emergency += rule.prefixes;
    // The calls any rule but the emergency one looks at. Each rule tests this
    // after its own narrower tests: every emergency prefix is a comparison.
    SqlPart base { QStringLiteral("r.user_no IS NOT NULL"), {} };
    if (!emergency.isEmpty()) {
        base += QStringLiteral(" AND NOT ");
        base += startsWith(QStringLiteral("r.digits"), emergency, bytes);
    }
    const auto scoped = [&](const QString &alias) {
        SqlPart p { QStringLiteral(" AND "), {} };
        p += scope.where(alias);
        return p;
    };

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QVariant batch
        = scope.batch > 0 ? QVariant(scope.batch) : QVariant(QMetaType::fromType<qint64>());
    qint64 raised = 0;
    // Stores the calls x of a selection under the rule; a call already alerted
    // for it is passed over.
    // The rule's number in the archive, given the first time it raises an alert.
    QHash<QString, qint64> ruleIds;
    const auto ruleIdOf = [&](const AlertRule &rule) -> std::optional<qint64> {
        const QString text = rule.text();
        if (const auto it = ruleIds.constFind(text); it != ruleIds.constEnd())
            return it.value();
        const QVariant warn = rule.kind == AlertRule::Kind::Quota
            ? QVariant(rule.warnPercent)
            : QVariant(QMetaType::fromType<int>());
        const std::optional<QVariantList> id
            = t.exec(QStringLiteral(
                         "INSERT INTO alert_rule_texts(kind, warn_percent, content) VALUES (?, "
                         "?, ?) ON CONFLICT DO NOTHING"),
                  { int(rule.kind), warn, text })
            ? t.column(
                QStringLiteral("SELECT id FROM alert_rule_texts WHERE content = ?"), { text })
            : std::nullopt;
        if (!id || id->isEmpty()) {
            fail(t.sqlError(), doing);
            return std::nullopt;
        }
        if (id->first().toLongLong() >= AlertKey::RuleLimit) {
            fail(ArchiveError::Kind::Failed,
                m_archive.texts.text(ArchiveKey::MessArchFallito)
                    .arg(m_archive.connection.displayName(), doing));
            return std::nullopt;
        }
        ruleIds.insert(text, id->first().toLongLong());
        return id->first().toLongLong();
    };
    const auto insert = [&](const AlertRule &rule, AlertRule::Level level, const SqlPart &from) {
        const std::optional<qint64> ruleId = ruleIdOf(rule);
        if (!ruleId)
            return false;
        // The alert's number is worked out by the database from the call's.
        SqlPart sql { QStringLiteral("INSERT INTO alerts(id, record_id, rule_id, kind, level, "
                                     "batch_id, raised_at) SELECT %1, x.id, CAST(? AS INTEGER), "
                                     "CAST(? AS SMALLINT), CAST(? AS SMALLINT), CAST(? AS BIGINT), "
                                     "CAST(? AS BIGINT) FROM ")
                          .arg(AlertKey::sql(QStringLiteral("x.id"),
                              QStringLiteral("CAST(? AS BIGINT)"),
                              QStringLiteral("CAST(? AS INTEGER)"))),
            { *ruleId, int(level), *ruleId, int(rule.kind), int(level), batch, now } };
        sql += from;
        sql += QStringLiteral(" ON CONFLICT DO NOTHING");
        QSqlQuery q(db);
        if (!sql.prepare(q) || !q.exec()) {
            fail(q.lastError(), doing);
            return false;
        }
        raised += std::max(0, q.numRowsAffected());
        return true;
    };
    // What the insert takes of a call x, and what the scope of the calls asks.
    const QString callColumns
        = QStringLiteral("r.id, r.device_id, r.user_no, r.called_at, r.download_id");
    // The calls of r a rule's prefixes or categories name.
    const auto matchOf = [&](const AlertRule &rule) {
        SqlPart match { QStringLiteral("("), {} };
        match += startsWith(QStringLiteral("r.digits"), rule.prefixes, bytes);
        QVariantList numbers;
        for (const QString &name : rule.categories)
            if (const qsizetype i = cats.names().indexOf(name); i >= 0)
                numbers << int(i);
        if (!numbers.isEmpty()) {
            match += QStringLiteral(" OR (");
            match += cats.sqlIndex(QStringLiteral("r.digits"));
            match
                += QStringLiteral(") IN (") + placeholders(int(numbers.size())) + QLatin1Char(')');
            match.binds += numbers;
        }
        match += QStringLiteral(")");
        return match;
    };

    // Stores the calls the import's pass found for a per-call rule (SQLite:
    // their numbers bound as one array, read back by json_each).
    const auto insertFound
        = [&](const AlertRule &rule, AlertRule::Level level, const std::vector<qint64> &ids) {
              if (ids.empty())
                  return true;
              const std::optional<qint64> ruleId = ruleIdOf(rule);
              if (!ruleId)
                  return false;
              constexpr size_t perStatement = 100000;
              QSqlQuery q(db);
              q.prepare(QStringLiteral(
                  "INSERT INTO alerts(id, record_id, rule_id, kind, level, batch_id, raised_at) "
                  "SELECT %1, j.value, ?, ?, ?, ?, ? FROM json_each(?) j WHERE 1 = 1 "
                  "ON CONFLICT DO NOTHING")
                            .arg(AlertKey::sql(QStringLiteral("j.value"), QStringLiteral("?"),
                                QStringLiteral("?"))));
              for (size_t at = 0; at < ids.size(); at += perStatement) {
                  const size_t n = std::min(perStatement, ids.size() - at);
                  QByteArray list;
                  list.reserve(qsizetype(n) * 9 + 2);
                  list += '[';
                  for (size_t k = 0; k < n; ++k) {
                      if (k)
                          list += ',';
                      list += QByteArray::number(ids[at + k]);
                  }
                  list += ']';
                  const QVariantList binds { *ruleId, int(level), *ruleId, int(rule.kind),
                      int(level), batch, now, QString::fromLatin1(list) };
                  for (int i = 0; i < binds.size(); ++i)
                      q.bindValue(i, binds.at(i));
                  if (!q.exec()) {
                      fail(q.lastError(), doing);
                      return false;
                  }
                  raised += std::max(0, q.numRowsAffected());
              }
              return true;
          };
    const bool preDecided = scope.decided && scope.decided->rulesText() == *text;

    // Stores the calls of ids (found by a pass over the calls in C++) under
    // the rule, those of the calls in question the rules may alert.
    const auto insertCalls
        = [&](const AlertRule &rule, AlertRule::Level level, const QVariantList &ids) {
              constexpr int perStatement = 500;
              for (qsizetype i = 0; i < ids.size(); i += perStatement) {
                  const QVariantList part = ids.mid(i, perStatement);
                  SqlPart from { QStringLiteral("(SELECT ") + callColumns
                          + QStringLiteral(" FROM records r WHERE r.id IN (")
                          + placeholders(int(part.size())) + QStringLiteral(") AND "),
                      part };
                  from += base;
                  from += scoped(QStringLiteral("r"));
                  from += QStringLiteral(") x WHERE 1 = 1");
                  if (!insert(rule, level, from))
                      return false;
              }
              return true;
          };

    for (int i = 0; i < rules.size(); ++i) {
        const AlertRule &rule = rules.at(i);
        QElapsedTimer took;
        took.start();
        bool done = true;
        if (preDecided && scope.decided->decides(i)) {
            if (!insertFound(rule,
                    rule.kind == AlertRule::Kind::Emergency ? AlertRule::Level::Information
                                                            : AlertRule::Level::Alert,
                    scope.decided->found(i)))
                return std::nullopt;
            qCDebug(lcArchive) << "alert rule" << rule.text() << took.elapsed()
                               << "ms (in the import)";
            continue;
        }
        switch (rule.kind) {
        case AlertRule::Kind::Emergency: {
            SqlPart from { QStringLiteral("records x WHERE x.user_no IS NOT NULL AND "), {} };
            from += startsWith(QStringLiteral("x.digits"), rule.prefixes, bytes);
            from += scoped(QStringLiteral("x"));
            done = insert(rule, AlertRule::Level::Information, from);
            break;
        }
        case AlertRule::Kind::Watch: {
            const SqlPart match = matchOf(rule);
            SqlPart from { QStringLiteral("records r WHERE "), {} };
            from += match;
            from += QStringLiteral(" AND ");
            from += base;
            from += scoped(QStringLiteral("r"));
            // The alias the insert reads is x.
            from.sql.prepend(QStringLiteral("(SELECT ") + callColumns + QStringLiteral(" FROM "));
            from += QStringLiteral(") x WHERE 1 = 1");
            done = insert(rule, AlertRule::Level::Alert, from);
            break;
        }
        case AlertRule::Kind::OutOfHours: {
            const QString c = QStringLiteral("r.called_at");
            QVariantList days;
            for (int d : rule.days)
                days << d;
            // The cheap tests first: the day of the week is worked out only
            // for the calls within the hours of a day that is no holiday.
            SqlPart outside { QStringLiteral("(%1 < ? OR %1 >= ?").arg(minuteOfDay(c)),
                { rule.startMinute, rule.endMinute } };
            if (!rule.holidays.isEmpty()) {
                QVariantList holidays;
                for (int h : rule.holidays)
                    holidays << h;
                outside += QStringLiteral(" OR ");
                outside += inList(monthDayOf(c), holidays);
            }
            outside += QStringLiteral(" OR NOT ");
            outside += inList(weekdayOf(c), days);
            outside += QStringLiteral(")");
            SqlPart from { QStringLiteral("(SELECT ") + callColumns
                    + QStringLiteral(" FROM records r WHERE "),
                {} };
            from += QStringLiteral("r.called_at IS NOT NULL");
            from += scoped(QStringLiteral("r"));
            from += QStringLiteral(" AND ");
            from += outside;
            from += QStringLiteral(" AND ");
            from += base;
            from += QStringLiteral(") x WHERE 1 = 1");
            done = insert(rule, AlertRule::Level::Alert, from);
            break;
        }
        case AlertRule::Kind::FirstAbroad: {
            if (high == 0)
                break;
            // Every call abroad of the days that can matter, by user and
            // country in time order, read once: a call is a first when the
            // one before it to the same country is none or more than the days
            // before. The firsts among the calls in question are then stored.
            SqlPart abroad { QStringLiteral("SELECT r.id, r.device_id, r.user_no, r.called_at, "),
                {} };
            abroad += countryPrefix(QStringLiteral("r.digits"));
            abroad += QStringLiteral(" AS pre FROM records r WHERE ");
            abroad += startsWith(QStringLiteral("r.digits"), { QStringLiteral("00") }, bytes);
            abroad += QStringLiteral(" AND length(r.digits) > 2 AND r.called_at BETWEEN ? AND ?");
            abroad.binds << packedMinus(low, rule.lookbackDays + 1) << high;
            abroad += around;
            abroad += QStringLiteral(" AND ");
            abroad += base;
            abroad += QStringLiteral(" ORDER BY r.device_id, r.user_no, pre, r.called_at, r.id");
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!abroad.prepare(q) || !q.exec()) {
                fail(q.lastError(), doing);
                done = false;
                break;
            }
            QVariantList firsts;
            qint64 device = -1, user = -1, before = 0;
            QString country;
            while (q.next()) {
                const qint64 d = q.value(1).toLongLong(), u = q.value(2).toLongLong();
                const qint64 at = q.value(3).toLongLong();
                const QString pre = q.value(4).toString();
                const bool again = d == device && u == user && pre == country;
                if (!again
                    || PackedCallTime(at).dayNumber() - PackedCallTime(before).dayNumber()
                        > rule.lookbackDays)
                    firsts << q.value(0);
                device = d;
                user = u;
                country = pre;
                before = at;
            }
            if (q.lastError().isValid()) {
                fail(q.lastError(), doing);
                done = false;
                break;
            }
            q.finish();
            done = insertCalls(rule, AlertRule::Level::Alert, firsts);
            break;
        }
        case AlertRule::Kind::Burst: {
            if (high == 0)
                break;
            // The calls are read from the index of each user's calls in time
            // order (records_alert_user) alone, every call counted, emergency
            // calls too; the few that start a burst are then stored as the
            // other rules' calls are, an emergency call never alerted. A
            // recheck of a long period reads that index whole rather than
            // sort the calls.
            SqlPart calls {
                QStringLiteral(
                    "SELECT r.id, r.device_id * 65536 + r.user_no, r.called_at FROM records r "
                    "WHERE r.user_no IS NOT NULL AND %1r.called_at BETWEEN ? AND ?")
                    .arg(readsMost ? QStringLiteral("+") : QString()),
                { packedMinus(low, 1), high }
            };
            calls += around;
            calls += QStringLiteral(" ORDER BY r.user_no, r.device_id, r.called_at, r.id");
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!calls.prepare(q) || !q.exec()) {
                fail(q.lastError(), doing);
                done = false;
                break;
            }
            BurstFinder finder(rule.calls, rule.minutes);
            QVariantList starts;
            while (q.next())
                if (finder.add(q.value(1).toLongLong(), q.value(2).toLongLong()))
                    starts << q.value(0);
            if (q.lastError().isValid()) {
                fail(q.lastError(), doing);
                done = false;
                break;
            }
            q.finish();
            done = insertCalls(rule, AlertRule::Level::Alert, starts);
            break;
        }
        case AlertRule::Kind::Quota: {
            if (high == 0)
                break;
            const SqlPart match = matchOf(rule);
            // The calls of the category in each calendar month, counted in
            // time order per user (or per device, for everyone).
            SqlPart counted { QStringLiteral("(SELECT ") + callColumns
                    + QStringLiteral(
                        ", ROW_NUMBER() OVER (PARTITION BY r.device_id, %1 r.called_at "
                        "/ 1000000 ORDER BY r.called_at, r.id) AS k FROM records r "
                        "WHERE ")
                          .arg(rule.user ? QStringLiteral("r.user_no,") : QString()),
                {} };
            counted += match;
            counted += QStringLiteral(" AND r.called_at BETWEEN ? AND ?");
            counted.binds << low / 1000000 * 1000000 << high;
            counted += around;
            counted += QStringLiteral(" AND ");
            counted += base;
            if (rule.user) {
                counted += QStringLiteral(" AND r.user_no = ?");
                counted.binds << *rule.user;
            }
            counted += QStringLiteral(") x WHERE x.k = ?");
            for (const auto &[level, at] : { std::pair { AlertRule::Level::Warning, rule.warnAt() },
                     std::pair { AlertRule::Level::Alert, rule.limit } }) {
                if (at <= 0)
                    continue;
                SqlPart from = counted;
                from.binds << at;
                from += scoped(QStringLiteral("x"));
                if (!insert(rule, level, from)) {
                    done = false;
                    break;
                }
            }
            break;
        }
        }
        if (!done)
            return std::nullopt;
        qCDebug(lcArchive) << "alert rule" << rule.text() << took.elapsed() << "ms";
    }
    if (scope.batch > 0
        && !t.exec(
            QStringLiteral("UPDATE downloads SET alerts_due = 0 WHERE id = ?"), { scope.batch }))
        return fail(t.sqlError(), doing), std::nullopt;
    if (!t.commit())
        return fail(t.sqlError(), doing), std::nullopt;
    return raised;
}

std::optional<QList<StoredAlert>> CallAlerts::alerts(const AlertFilter &filter)
{
    m_error = {};
    QSqlError error;
    std::optional<QList<StoredAlert>> out = read(m_archive.connection.database(), filter, &error);
    if (!out)
        fail(error, phrase(ArchiveKey::FaseLetturaAvvisi));
    return out;
}

namespace {

// What a filter asks of the calls r, as conditions after "WHERE".
SqlPart callWhere(const AlertFilter &filter)
{
    SqlPart sql { QStringLiteral("1 = 1"), {} };
    if (filter.from) {
        sql += QStringLiteral(" AND r.called_at >= ?");
        sql.binds << *filter.from;
    }
    if (filter.to) {
        sql += QStringLiteral(" AND r.called_at <= ?");
        sql.binds << *filter.to;
    }
    if (!filter.device.isEmpty()) {
        sql += QStringLiteral(" AND r.device_id = (SELECT id FROM devices WHERE name = ?)");
        sql.binds << filter.device;
    }
    if (filter.user) {
        sql += QStringLiteral(" AND r.user_no = ?");
        sql.binds << *filter.user;
    }
    return sql;
}

// The alerts a filter takes, as the conditions after "WHERE". The alert's own
// columns are kept out of any index's reach (+): read from its calls, an
// alert is found by its number.
SqlPart alertWhere(const AlertFilter &filter)
{
    SqlPart sql = callWhere(filter);
    if (filter.unacknowledgedOnly)
        sql += QStringLiteral(" AND a.acknowledged_at IS NULL");
    if (filter.kind) {
        sql += QStringLiteral(" AND +a.kind = ?");
        sql.binds << int(*filter.kind);
    }
    if (filter.batch) {
        sql += QStringLiteral(" AND +a.batch_id = ?");
        sql.binds << *filter.batch;
    }
    return sql;
}

// How a statement reaches the alerts of a filter: alone, when it asks nothing
// of their calls; from the alerts to their calls; or from the calls (of a
// period, by their index of times) to each call's range of alert numbers
// (that range alone: a test of the alert's record_id would have SQLite make
// itself an index of every alert first).
// SQLite takes the order as written (CROSS JOIN); a server's planner chooses.
enum class Reading { AlertsAlone, FromAlerts, FromCalls };

Reading readingFor(const AlertFilter &filter)
{
    if (filter.from || filter.to)
        return Reading::FromCalls;
    if (!filter.device.isEmpty() || filter.user)
        return Reading::FromAlerts;
    return Reading::AlertsAlone;
}

// " FROM" the alerts a (and their calls r, read from calls) of db; joined
// is what the statement joins to them. On a server the alert's call is also
// named outright, for the alerts' index of calls: its planner cannot tell how
// many alerts a range of numbers holds, and would plan for a great many.
QString alertsFrom(const QSqlDatabase &db, Reading how, const QString &joined = QString(),
    const QString &calls = QStringLiteral("records"))
{
    const bool server = ArchiveDialect::of(db).engine == ArchiveDialect::Engine::Postgres;
    switch (how) {
    case Reading::AlertsAlone:
        return QStringLiteral(" FROM alerts a") + joined + QStringLiteral(" WHERE ");
    case Reading::FromAlerts:
        return QStringLiteral(" FROM alerts a JOIN records r ON r.id = a.record_id") + joined
            + QStringLiteral(" WHERE ");
    case Reading::FromCalls:
        break;
    }
    return QStringLiteral(" FROM %1 r CROSS JOIN alerts a").arg(calls) + joined
        + QStringLiteral(" WHERE ")
        + (server ? QStringLiteral("a.record_id = r.id AND ") : QString())
        + AlertKey::ofCall(QStringLiteral("a.id"), QStringLiteral("r.id"))
        + QStringLiteral(" AND ");
}

AlertRule::Kind kindOf(const QVariant &v)
{
    // Keeps a number outside the known kinds from becoming an invalid enum value: it turns into
    // the nearest end of the range, with Emergency as the highest. NULL reads as 0.
    return AlertRule::Kind(std::clamp(v.toInt(), 0, int(AlertRule::Kind::Emergency)));
}

AlertRule::Level levelOf(const QVariant &v)
{
    return AlertRule::Level(std::clamp(v.toInt(), 0, 2));
}

// Reads the alerts of a statement made by alertsStatement.
std::optional<QList<StoredAlert>> readAlerts(QSqlDatabase db, const SqlPart &sql, QSqlError *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const auto failed = [&] {
        if (error)
            *error = q.lastError();
        return std::nullopt;
    };
    // Before the alerts are read: a server's forward-only reading takes no
    // other statement meanwhile.
    const int maskDigits = Retention::viewMaskDigits(db);
    if (!sql.prepare(q) || !q.exec())
        return failed();
    QList<StoredAlert> out;
    while (q.next()) {
        StoredAlert a;
        a.maskDigits = maskDigits;
        a.id = q.value(0).toLongLong();
        a.recordId = q.value(1).toLongLong();
        a.device = q.value(2).toString();
        a.user = q.value(3).toInt();
        a.digits = q.value(4).toString();
        // A missing time becomes 0, which positionOf later reads as undated.
        a.calledAt = q.value(5).isNull() ? 0 : q.value(5).toLongLong();
        a.rule = q.value(6).toString();
        a.level = levelOf(q.value(7));
        a.batch = q.value(8).isNull() ? 0 : q.value(8).toLongLong();
        a.raisedAt = QDateTime::fromSecsSinceEpoch(q.value(9).toLongLong(), Qt::UTC);
        a.acknowledgedBy = q.value(10).toString();
        a.acknowledgedAt = QDateTime::fromString(q.value(11).toString(), Qt::ISODate);
        a.hidden = q.value(12).toInt();
        a.ruleId = q.value(13).toLongLong();
        a.kind = kindOf(q.value(14));
        a.warnPercent = q.value(15).toInt();
        out << a;
    }
    // next() returns false at the end and on an error alike; without this test a reading broken
    // off midway would pass for a shorter list.
    if (q.lastError().isValid())
        return failed();
    return out;
}

// The alerts of a filter with all a list shows of them; calls: where the
// calls are read from, when from calls.
SqlPart alertsStatement(const QSqlDatabase &db, const AlertFilter &filter, Reading how,
    const SqlPart &calls = { QStringLiteral("records"), {} })
{
    SqlPart sql { QStringLiteral(
                      "SELECT a.id, a.record_id, d.name, r.user_no, r.digits, r.called_at, "
                      "t.content, a.level, a.batch_id, a.raised_at, a.acknowledged_by, "
                      "a.acknowledged_at, COALESCE(r.hidden, 0), a.rule_id, a.kind, "
                      "t.warn_percent")
            + alertsFrom(db, how == Reading::AlertsAlone ? Reading::FromAlerts : how,
                QStringLiteral(" JOIN devices d ON d.id = r.device_id JOIN alert_rule_texts t ON "
                               "t.id = a.rule_id"),
                calls.sql),
        calls.binds };
    sql += alertWhere(filter);
    return sql;
}

} // namespace

std::optional<QList<StoredAlert>> CallAlerts::read(
    QSqlDatabase db, const AlertFilter &filter, QSqlError *error)
{
    // Those without a date first, on a server as on SQLite (which sorts no
    // value first): the order of the pages.
    SqlPart sql = alertsStatement(db, filter, readingFor(filter));
    sql += QStringLiteral(" ORDER BY CASE WHEN r.called_at IS NULL THEN 0 ELSE 1 END, "
                          "r.called_at, a.id");
    return readAlerts(db, sql, error);
}

AlertPagePosition CallAlerts::positionOf(const StoredAlert &alert)
{
    return { alert.calledAt != 0, alert.calledAt, alert.id };
}

std::optional<QList<StoredAlert>> CallAlerts::readPage(QSqlDatabase db, const AlertFilter &filter,
    const std::optional<AlertPagePosition> &after, int limit, QSqlError *error)
{
    QList<StoredAlert> out;
    // The alerts without a date (none where the filter has a period), from
    // the calls without one, then the others.
    if (!after || !after->dated) {
        if (!filter.from && !filter.to) {
            SqlPart sql = alertsStatement(db, filter, Reading::FromCalls);
            sql += QStringLiteral(" AND r.called_at IS NULL AND a.id > ? ORDER BY a.id LIMIT ?");
            sql.binds << (after ? after->id : qint64(0)) << limit;
            const std::optional<QList<StoredAlert>> undated = readAlerts(db, sql, error);
            if (!undated)
                return std::nullopt;
            out = *undated;
        }
        if (out.size() >= limit)
            return out;
    }
    const qint64 wanted = limit - out.size();
    // The calls after the position in time order, and after the position the
    // alerts of the one it is in.
    SqlPart next = callWhere(filter);
    next += QStringLiteral(" AND r.called_at IS NOT NULL");
    if (after && after->dated) {
        next += QStringLiteral(" AND r.called_at >= ? AND (r.called_at > ? OR r.id >= ?)");
        next.binds << after->calledAt << after->calledAt << AlertKey::recordOf(after->id);
    }
    const auto dated = [&](Reading how, const SqlPart &calls) {
        SqlPart sql = alertsStatement(db, filter, how, calls);
        sql += QStringLiteral(" AND r.called_at IS NOT NULL");
        if (after && after->dated) {
            sql += QStringLiteral(" AND r.called_at >= ? AND (r.called_at > ? OR a.id > ?)");
            sql.binds << after->calledAt << after->calledAt << after->id;
        }
        sql += QStringLiteral(" ORDER BY r.called_at, a.id LIMIT ?");
        sql.binds << wanted;
        return readAlerts(db, sql, error);
    };
    // Where alerts are many beside the calls (the common case) the page lies
    // among the next calls: read from a slice of them, then from a larger one.
    // Where they are few, the alerts of the filter are read from the alerts:
    // as many as they are, never every call of a long period. A short page is
    // the last only when its slice held every call left.
    std::optional<QList<StoredAlert>> page;
    for (const qint64 slice : { qint64(2000), qint64(50000) }) {
        SqlPart calls { QStringLiteral("(SELECT r.id, r.device_id, r.user_no, r.digits, "
                                       "r.called_at, r.hidden FROM records r WHERE "),
            {} };
        calls += next;
        calls += QStringLiteral(" ORDER BY r.called_at, r.id LIMIT ?)");
        calls.binds << slice;
        page = dated(Reading::FromCalls, calls);
        if (!page)
            return std::nullopt;
        if (page->size() >= wanted)
            return out + *page;
        SqlPart more { QStringLiteral("SELECT 1 FROM records r WHERE "), {} };
        more += next;
        more += QStringLiteral(" ORDER BY r.called_at, r.id LIMIT 1 OFFSET ?");
        more.binds << slice;
        QSqlQuery q(db);
        if (!more.prepare(q) || !q.exec()) {
            if (error)
                *error = q.lastError();
            return std::nullopt;
        }
        const bool beyond = q.next();
        q.finish();
        if (!beyond)
            return out + *page;
    }
    page = dated(Reading::FromAlerts, { QStringLiteral("records"), {} });
    if (!page)
        return std::nullopt;
    return out + *page;
}

std::optional<AlertCounts> CallAlerts::count(
    QSqlDatabase db, const AlertFilter &filter, QSqlError *error)
{
    SqlPart sql { QStringLiteral("SELECT COUNT(*), COUNT(a.acknowledged_at)")
            + alertsFrom(db, readingFor(filter)),
        {} };
    sql += alertWhere(filter);
    QSqlQuery q(db);
    if (!sql.prepare(q) || !q.exec() || !q.next()) {
        if (error)
            *error = q.lastError();
        return std::nullopt;
    }
    const qint64 all = q.value(0).toLongLong();
    return AlertCounts { all, all - q.value(1).toLongLong() };
}

std::optional<AlertSummary> CallAlerts::summary(
    QSqlDatabase db, const AlertFilter &filter, QSqlError *error)
{
    AlertSummary out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const auto failed = [&] {
        if (error)
            *error = q.lastError();
        return std::nullopt;
    };
    SqlPart perRule { QStringLiteral(
                          "SELECT c.rule_id, t.kind, t.warn_percent, t.content, c.level, c.calls, "
                          "c.acknowledged FROM (SELECT a.rule_id, a.level, COUNT(*) AS calls, "
                          "COUNT(a.acknowledged_at) AS acknowledged")
            + alertsFrom(db, readingFor(filter)),
        {} };
    perRule += alertWhere(filter);
    perRule += QStringLiteral(" GROUP BY a.rule_id, a.level) c JOIN alert_rule_texts t ON t.id = "
                              "c.rule_id ORDER BY t.kind, t.content, c.level");
    if (!perRule.prepare(q) || !q.exec())
        return failed();
    while (q.next()) {
        AlertSummary::Rule r;
        r.ruleId = q.value(0).toLongLong();
        r.kind = kindOf(q.value(1));
        r.warnPercent = q.value(2).toInt();
        r.rule = q.value(3).toString();
        r.level = levelOf(q.value(4));
        r.counts.all = q.value(5).toLongLong();
        r.counts.open = r.counts.all - q.value(6).toLongLong();
        out.total.all += r.counts.all;
        out.total.open += r.counts.open;
        out.rules << r;
    }
    if (q.lastError().isValid())
        return failed();
    SqlPart perUser { QStringLiteral(
                          "SELECT d.name, c.user_no, c.calls, c.acknowledged FROM (SELECT "
                          "+r.device_id AS device_id, +r.user_no AS user_no, COUNT(*) AS calls, "
                          "COUNT(a.acknowledged_at) AS acknowledged")
            + alertsFrom(db,
                readingFor(filter) == Reading::FromCalls ? Reading::FromCalls
                                                         : Reading::FromAlerts),
        {} };
    perUser += alertWhere(filter);
    // Grouped by values, not by the index of users: a period's calls are
    // read from the index of times.
    perUser += QStringLiteral(" GROUP BY 1, 2) c JOIN devices d ON d.id = "
                              "c.device_id ORDER BY d.name, c.user_no");
    if (!perUser.prepare(q) || !q.exec())
        return failed();
    while (q.next()) {
        AlertSummary::User u;
        u.device = q.value(0).toString();
        u.user = q.value(1).toInt();
        u.counts.all = q.value(2).toLongLong();
        u.counts.open = u.counts.all - q.value(3).toLongLong();
        out.users << u;
    }
    if (q.lastError().isValid())
        return failed();
    return out;
}

std::optional<qint64> CallAlerts::acknowledge(
    const QList<qint64> &ids, const QString &by, const QDateTime &at)
{
    m_error = {};
    if (ids.isEmpty())
        return qint64(0);
    const QString doing = phrase(ArchiveKey::FaseConfermaAvvisi);
    ArchiveTransaction t(m_archive.connection.database());
    if (!t.ok())
        return fail(t.sqlError(), doing), std::nullopt;
    qint64 changed = 0;
    // In slices, within any driver's limit on bound values.
    constexpr int slice = 500;
    for (qsizetype i = 0; i < ids.size(); i += slice) {
        const QList<qint64> part = ids.mid(i, slice);
        QSqlQuery q(m_archive.connection.database());
        SqlPart update { QStringLiteral(
                             "UPDATE alerts SET acknowledged_by = ?, acknowledged_at = ? "
                             "WHERE acknowledged_at IS NULL AND id IN (%1)")
                             .arg(placeholders(int(part.size()))),
            { by, at.toUTC().toString(Qt::ISODate) } };
        for (qint64 id : part)
            update.binds << id;
        if (!update.run(q))
            return fail(q.lastError(), doing), std::nullopt;
        changed += std::max(0, q.numRowsAffected());
    }
    if (!t.commit())
        return fail(t.sqlError(), doing), std::nullopt;
    noteAcknowledged(m_archive, ids, by);
    return changed;
}

void noteAcknowledged(ArchiveSession archive, const QList<qint64> &alertIds, const QString &by)
{
    // The acknowledgement stands whether or not its line can be written.
    if (!AccessLog::append(archive, AccessEntry::Action::AlertsAcknowledged,
            AccessDetails(AccessDetails::Kind::AlertsAcknowledged)
                .set(QLatin1String("alerts"), qint64(alertIds.size()))
                .set(QLatin1String("by"), by)))
        qCWarning(lcArchive, "The acknowledgement was not noted in the access log: %s",
            qUtf8Printable(archive.connection.lastError().message));
}
