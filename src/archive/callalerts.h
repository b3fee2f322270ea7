#pragma once

#include "archive/alertrules.h"
#include "archive/archiveconnection.h"
#include "archive/archiveerror.h"
#include "archive/callcategories.h"
#include "archive/numbermask.h"
#include "lang/extratexts.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

class QSqlError;

// One alert as the archive keeps it: a rule that one call set off.
struct StoredAlert {
    qint64 id = 0;
    qint64 recordId = 0;
    QString device;
    int user = 0;
    QString digits;
    int hidden = 0; // digits retention deleted from the number (see maskedNumber)
    // The digits a masked view hides, as the archive's policy says.
    int maskDigits = NumberMask::defaultDepth;
    qint64 calledAt = 0; // packed (YYYYMMDDhhmm), 0 without a real date
    QString rule; // the rule's canonical text (AlertRule::text), its description
    qint64 ruleId = 0; // the rule's number in the archive
    AlertRule::Kind kind = AlertRule::Kind::Watch;
    int warnPercent = 0; // a quota's warning percentage
    AlertRule::Level level = AlertRule::Level::Alert;
    qint64 batch = 0; // the download or import that raised it; 0 for a recheck
    QDateTime raisedAt; // UTC
    QString acknowledgedBy; // empty while unacknowledged
    QDateTime acknowledgedAt; // UTC

    bool acknowledged() const { return !acknowledgedBy.isEmpty(); }
};

// Which alerts to read.
struct AlertFilter {
    std::optional<qint64> from; // packed times of the calls, inclusive
    std::optional<qint64> to;
    bool unacknowledgedOnly = true;
    QString device; // empty: every device
    std::optional<int> user;
    std::optional<AlertRule::Kind> kind;
    std::optional<qint64> batch; // the alerts one batch raised
};

// Where a page of alerts ends, to read the next one from: the alerts without
// a date first (by id), then the others by time and id.
struct AlertPagePosition {
    bool dated = false;
    qint64 calledAt = 0;
    qint64 id = 0;
};

// The counts of the alerts a filter takes.
struct AlertCounts {
    qint64 all = 0;
    qint64 open = 0; // not yet acknowledged
};

// The alerts of a filter counted per rule and per user, by the database.
struct AlertSummary {
    struct Rule {
        qint64 ruleId = 0;
        AlertRule::Kind kind = AlertRule::Kind::Watch;
        int warnPercent = 0;
        QString rule; // its canonical text
        AlertRule::Level level = AlertRule::Level::Alert;
        AlertCounts counts;
    };
    struct User {
        QString device;
        int user = 0;
        AlertCounts counts;
    };
    QList<Rule> rules; // by kind, then rule and level
    QList<User> users; // by device name and user
    AlertCounts total;
};

// The rules that look at one call alone (watch, out-of-hours, emergency),
// decided in an import's own pass over the calls it adds instead of by a scan
// of them once they are stored: the same tests as those rules' statements, in
// C++. The alerts are then stored with the other rules' (raiseForBatch).
class PerCallAlerts {
public:
    PerCallAlerts(const QString &rulesText, const CallCategories &categories);

    // Whether any rule of the text is one of these.
    bool any() const { return m_any; }
    const QString &rulesText() const { return m_text; }
    // Tests a call the import adds (calledAt packed, 0 without a real time).
    void test(qint64 recordId, const QString &digits, qint64 calledAt);
    // Whether the rule at place i of the text is decided here, and the calls
    // it alerts, in the order tested.
    bool decides(int i) const { return m_decides[size_t(i)]; }
    const std::vector<qint64> &found(int i) const { return m_found[size_t(i)]; }

private:
    QString m_text;
    QList<AlertRule> m_rules;
    QStringList m_emergency; // every emergency prefix: no other rule alerts those calls
    std::vector<QList<int>> m_categories; // a watch rule's category numbers
    CallCategories m_cats;
    std::vector<bool> m_decides;
    std::vector<std::vector<qint64>> m_found;
    bool m_any = false;
};

// The alert rules of an archive and the alerts they raised. Every rule is one
// statement over the calls in question, the database doing the counting; an
// alert is stored once for a call, a rule and a level (a unique key), so
// evaluating the same calls again raises nothing new.
class CallAlerts {
public:
    // The archive is any whose session converts (CallArchive does).
    CallAlerts(ArchiveSession archive);

    // The rule text every PC of the archive applies: the archive's, or the
    // defaults while it was never given any. Nothing on a database error.
    std::optional<QString> rulesText();
    // Replaces the rules; refused (Kind::Refused, the lines in the message)
    // when a line is not a rule.
    bool setRulesText(const QString &text);

    // Applies the rules to the calls a batch added (after its commit); the
    // number of new alerts, nothing on a database error. The batch is then no
    // longer due (see raiseDue).
    // decided: the per-call rules' alerts, found by the import's pass over
    // the batch's calls (used when made from the rules in force).
    std::optional<qint64> raiseForBatch(qint64 batchId, const PerCallAlerts *decided = nullptr);
    // Applies them to every batch whose import could not (the archive was
    // busy, the program ended): the batches done; nothing on an error.
    std::optional<QList<qint64>> raiseDue();
    // Applies them to the calls of a period (packed times, inclusive; none:
    // open); the number of new alerts.
    std::optional<qint64> recheck(std::optional<qint64> from, std::optional<qint64> to);

    // Oldest call first.
    std::optional<QList<StoredAlert>> alerts(const AlertFilter &filter);
    // The same from a connection (a report reads them in its snapshot).
    static std::optional<QList<StoredAlert>> read(
        QSqlDatabase db, const AlertFilter &filter, QSqlError *error = nullptr);
    // One page of at most limit alerts after a position (none: from the
    // first), in the order of AlertPagePosition.
    static std::optional<QList<StoredAlert>> readPage(QSqlDatabase db, const AlertFilter &filter,
        const std::optional<AlertPagePosition> &after, int limit, QSqlError *error = nullptr);
    static AlertPagePosition positionOf(const StoredAlert &alert);
    static std::optional<AlertCounts> count(
        QSqlDatabase db, const AlertFilter &filter, QSqlError *error = nullptr);
    static std::optional<AlertSummary> summary(
        QSqlDatabase db, const AlertFilter &filter, QSqlError *error = nullptr);
    // Marks alerts acknowledged by a person; the number that were not yet.
    std::optional<qint64> acknowledge(const QList<qint64> &ids, const QString &by,
        const QDateTime &at = QDateTime::currentDateTimeUtc());

    // The categories a "category=" rule names are found in (by default the
    // archive's own, else the built-in ones).
    void setCategories(const CallCategories &categories) { m_categories = categories; }

    const ArchiveError &lastError() const { return m_error; }

    // Who acknowledges from this PC: the name the system gives its user.
    static QString currentUser();

private:
    struct Scope;
    std::optional<qint64> raise(const Scope &scope);
    bool fail(const QSqlError &error, const QString &doing);
    bool fail(ArchiveError::Kind kind, const QString &text);
    // A text of the archive's messages, in its language.
    QString phrase(ExtraTexts::Key key) const;

public:
    // The categories "category=" rules name (the archive's own, else the built-in ones).
    CallCategories categories();

private:
    ArchiveSession m_archive;
    std::optional<CallCategories> m_categories;
    ArchiveError m_error;
};

// Where the access log is to note that a person acknowledged alerts (and so
// saw the calls behind them), in a write of its own.
void noteAcknowledged(ArchiveSession archive, const QList<qint64> &alertIds, const QString &by);
