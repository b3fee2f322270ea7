#pragma once

#include "lang/extratexts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One rule that watches the calls for what an operator wants to hear about:
// counts, times and prefixes, as the register holds no duration and no cost.
struct AlertRule {
    enum class Kind { OutOfHours, Watch, FirstAbroad, Burst, Quota, Emergency };
    // How an alert of a rule weighs: an emergency call is information, never
    // misuse; a quota warns before it alerts.
    enum class Level { Information = 0, Warning = 1, Alert = 2 };

    Kind kind = Kind::Watch;
    // out-of-hours: office days (1 Monday ... 7 Sunday), hours [start, end) in
    // minutes of the day, holidays as MMDD (out of hours all day).
    QList<int> days;
    int startMinute = 0;
    int endMinute = 0;
    QList<int> holidays;
    // watch, emergency, quota: the numbers starting with a prefix or in a
    // category (by name).
    QStringList prefixes;
    QStringList categories;
    // first-abroad: the days a country must not have been called before.
    int lookbackDays = 90;
    // burst: calls within minutes.
    int calls = 10;
    int minutes = 10;
    // quota: calls a calendar month, per user (none: every user of a device
    // together), a warning at warnPercent of them.
    std::optional<int> user;
    int limit = 0;
    int warnPercent = 80;

    // The rule written back in one canonical line: the key its alerts are
    // stored under, so a call is never alerted twice for the same rule.
    QString text() const;
    // The call number (1-based, in the month) at which a quota warns; 0 when
    // the warning would fall on the alert itself.
    int warnAt() const;
};

// The Italian fixed public holidays as MMDD: New Year, Epiphany, Liberation,
// Labour, Republic, Assumption, All Saints, Immaculate Conception, Christmas
// and St Stephen.
QList<int> italianFixedHolidays();

// The rule text kept in the archive: one rule a line, "#" starts a comment.
//   out-of-hours days=mon-fri hours=07:00-20:00 holidays=it
//   watch prefix=84,89 category="Name"
//   first-abroad days=90
//   burst calls=10 minutes=10
//   quota user=5|all prefix=3 category="Name" calls=10 warning=80
//   emergency prefix=112,113
namespace AlertRules {

// The rules a new archive starts with, each with a comment in the language
// of texts, and a quota as an example in a comment.
QString defaultText(const ExtraTexts &texts = ExtraTexts());

struct Parsed {
    QList<AlertRule> rules;
    QStringList errors; // "line N: why", in the language of the texts
};
Parsed parse(const QString &text, const ExtraTexts &texts = ExtraTexts());

} // namespace AlertRules
