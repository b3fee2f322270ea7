/*
 * Turns the operator's rule text into AlertRule values and back. parse() goes line by line:
 * words() splits a line, ruleOf() takes the first word as the kind and the others as key=value
 * settings, and small readers such as dayList() and clockMinute() judge the values.
 * AlertRule::text() runs the other way through matching writers, so a reader and its writer have
 * to change together. A refusal travels as an empty optional plus an error text, which parse()
 * notes with the line number before it goes on.
 */
#include "archive/alertrules.h"
#include "archive/archivekeys.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Monday first: the position plus one is the day number in AlertRule::days, which dayIndex() and
// dayListText() both rely on.
const char *const kDayNames[] = { "mon", "tue", "wed", "thu", "fri", "sat", "sun" };

QString kindName(AlertRule::Kind kind)
{
    switch (kind) {
    case AlertRule::Kind::OutOfHours:
        return QStringLiteral("out-of-hours");
    case AlertRule::Kind::Watch:
        return QStringLiteral("watch");
    case AlertRule::Kind::FirstAbroad:
        return QStringLiteral("first-abroad");
    case AlertRule::Kind::Burst:
        return QStringLiteral("burst");
    case AlertRule::Kind::Quota:
        return QStringLiteral("quota");
    case AlertRule::Kind::Emergency:
        return QStringLiteral("emergency");
    }
    return {};
}

// Sales stays bare, while Sales North is put in quotes so that words() keeps it in one piece.
// Quotes inside are dropped, as words() knows no escape for them.
QString quoted(const QString &value)
{
    if (!value.contains(QLatin1Char(' ')) && !value.contains(QLatin1Char('"'))
        && !value.contains(QLatin1Char(',')) && !value.isEmpty())
        return value;
    QString v = value;
    v.remove(QLatin1Char('"'));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString minuteText(int minute)
{
    return QStringLiteral("%1:%2")
        .arg(minute / 60, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

// Words split at blanks; a value between double quotes keeps its blanks.
QStringList words(const QString &line)
{
    QStringList out;
    QString word;
    bool inQuotes = false;
    // Tells an empty word from no word: a pair of quotes with nothing in it counts as a word, a
    // run of blanks does not.
    bool any = false;
    for (const QChar c : line) {
        // The quote itself is not added, and it may open in mid-word: category="Sales North" comes
        // out as category=Sales North.
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            any = true;
        } else if (c.isSpace() && !inQuotes) {
            if (any)
                out << word;
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        out << word;
    return out;
}

// The symbols a device dials: a prefix of anything else matches no call.
bool isDialPrefix(const QString &p)
{
    static const QRegularExpression symbols(QStringLiteral("^[0-9*#ABC]+$"));
    return symbols.match(p).hasMatch();
}

// Both bounds are allowed values. Empty text, or a number too large for an int, leaves ok false,
// so a setting without a value is refused too.
std::optional<int> number(const QString &text, int min, int max)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

std::optional<int> clockMinute(const QString &text)
{
    static const QRegularExpression hhmm(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const auto m = hhmm.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    // 24:00 is let through as 1440 because the end of the hours is exclusive; without it a rule
    // could not cover the last minute of the day.
    if (h > 24 || min > 59 || (h == 24 && min != 0))
        return std::nullopt;
    return h * 60 + min;
}

std::optional<int> dayIndex(const QString &name)
{
    for (int i = 0; i < 7; ++i)
        if (name.compare(QLatin1String(kDayNames[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return std::nullopt;
}

// "mon-fri", "mon,wed,sat", "sat-sun"
std::optional<QList<int>> dayList(const QString &text)
{
    QList<int> days;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('-'));
        const auto from = dayIndex(ends.first());
        const auto to = dayIndex(ends.last());
        // A range cannot wrap round the week: sat-mon would run from 6 to 1 and is refused.
        if (ends.size() > 2 || !from || !to || *to < *from)
            return std::nullopt;
        for (int d = *from; d <= *to; ++d)
            if (!days.contains(d))
                days << d;
    }
    if (days.isEmpty())
        return std::nullopt;
    // dayListText() finds runs in ascending days, so mon,wed,tue has to be kept as 1, 2, 3 to come
    // out as mon-wed.
    std::sort(days.begin(), days.end());
    return days;
}

// "it" (the Italian fixed holidays), "none", MM-DD, or several of them.
std::optional<QList<int>> holidayList(const QString &text)
{
    QList<int> out;
    static const QRegularExpression mmdd(QStringLiteral("^(\\d{2})-(\\d{2})$"));
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (part.compare(QLatin1String("it"), Qt::CaseInsensitive) == 0) {
            out += italianFixedHolidays();
            continue;
        }
        if (part.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
            continue;
        const auto m = mmdd.match(part);
        // A part of the wrong shape becomes month 0 and falls to the range check below.
        const int month = m.hasMatch() ? m.captured(1).toInt() : 0;
        const int day = m.hasMatch() ? m.captured(2).toInt() : 0;
        if (month < 1 || month > 12 || day < 1 || day > 31)
            return std::nullopt;
        // 12-24 is kept as 12 * 100 + 24 = 1224, a number that sorts in calendar order.
        out << month * 100 + day;
    }
    // std::unique drops doubles only where they are neighbours, hence the sort. it,12-25 names
    // Christmas twice and then gives the same text as it alone.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QString dayListText(const QList<int> &days)
{
    QStringList parts;
    for (int i = 0; i < days.size();) {
        int j = i;
        // Days 1, 2, 3, 5 stop with j at 2, giving mon-wed; i then moves to 3 and the lone day
        // gives fri.
        while (j + 1 < days.size() && days.at(j + 1) == days.at(j) + 1)
            ++j;
        const QString from = QLatin1String(kDayNames[days.at(i) - 1]);
        parts << (j > i ? from + QLatin1Char('-') + QLatin1String(kDayNames[days.at(j) - 1])
                        : from);
        i = j + 1;
    }
    return parts.join(QLatin1Char(','));
}

QString holidayText(const QList<int> &holidays)
{
    if (holidays.isEmpty())
        return QStringLiteral("none");
    QList<int> rest = holidays;
    QStringList parts;
    const QList<int> italian = italianFixedHolidays();
    // The short form needs all of the fixed days: those plus 1224 give it,12-24. With one missing,
    // the dates are written singly.
    if (std::all_of(italian.begin(), italian.end(), [&](int d) { return rest.contains(d); })) {
        parts << QStringLiteral("it");
        for (int d : italian)
            rest.removeAll(d);
    }
    for (int d : rest)
        parts << QStringLiteral("%1-%2")
                     .arg(d / 100, 2, 10, QLatin1Char('0'))
                     .arg(d % 100, 2, 10, QLatin1Char('0'));
    return parts.join(QLatin1Char(','));
}

// One rule from its words; an error text when it is not one.
std::optional<AlertRule> ruleOf(const QStringList &w, const ExtraTexts &texts, QString &error)
{
    static const QHash<QString, AlertRule::Kind> kinds {
        { QStringLiteral("out-of-hours"), AlertRule::Kind::OutOfHours },
        { QStringLiteral("watch"), AlertRule::Kind::Watch },
        { QStringLiteral("first-abroad"), AlertRule::Kind::FirstAbroad },
        { QStringLiteral("burst"), AlertRule::Kind::Burst },
        { QStringLiteral("quota"), AlertRule::Kind::Quota },
        { QStringLiteral("emergency"), AlertRule::Kind::Emergency },
    };
    const auto kind = kinds.constFind(w.first().toLower());
    if (kind == kinds.constEnd()) {
        error = texts.text(ArchiveKey::MessRegolaTipo).arg(w.first());
        return std::nullopt;
    }
    AlertRule rule;
    rule.kind = *kind;
    // Set before the settings are read, so a bare out-of-hours is a full rule and a setting
    // replaces just its own part.
    if (rule.kind == AlertRule::Kind::OutOfHours) {
        rule.days = { 1, 2, 3, 4, 5 };
        rule.startMinute = 7 * 60;
        rule.endMinute = 20 * 60;
    }
    // The fields alone cannot show that a quota is incomplete: an unset user also means all, and
    // the limit has a default.
    bool limitGiven = false;
    bool userGiven = false;
    for (int i = 1; i < w.size(); ++i) {
        const qsizetype eq = w.at(i).indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? w.at(i).toLower() : w.at(i).left(eq).toLower();
        const QString value = eq < 0 ? QString() : w.at(i).mid(eq + 1).trimmed();
        // Sets the error and hands back the empty optional, so a refusal is one return statement.
        // Both texts go into one arg() call, so a % sign in the operator's word is not taken for a
        // placeholder.
        const auto bad = [&](const QString &expected) {
            error = QStringLiteral("%1: %2").arg(w.at(i), expected);
            return std::nullopt;
        };
        using K = AlertRule::Kind;
        const K k = rule.kind;
        // Key and kind are tested together: days is a list of weekdays here but a number for
        // first-abroad, and a key of another kind falls through to the last branch.
        if (key == QLatin1String("days") && k == K::OutOfHours) {
            const auto days = dayList(value);
            if (!days)
                return bad(texts.text(ArchiveKey::MessRegolaGiorni));
            rule.days = *days;
        } else if (key == QLatin1String("hours") && k == K::OutOfHours) {
            const QStringList ends = value.split(QLatin1Char('-'));
            const auto from = ends.size() == 2 ? clockMinute(ends.at(0)) : std::nullopt;
            const auto to = ends.size() == 2 ? clockMinute(ends.at(1)) : std::nullopt;
            if (!from || !to || *to <= *from)
                return bad(texts.text(ArchiveKey::MessRegolaOrario));
            rule.startMinute = *from;
            rule.endMinute = *to;
        } else if (key == QLatin1String("holidays") && k == K::OutOfHours) {
            const auto h = holidayList(value);
            if (!h)
                return bad(texts.text(ArchiveKey::MessRegolaFestivi));
            rule.holidays = *h;
        } else if (key == QLatin1String("prefix")
            && (k == K::Watch || k == K::Emergency || k == K::Quota)) {
            for (const QString &p : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (!isDialPrefix(p.trimmed()))
                    return bad(texts.text(ArchiveKey::MessRegolaPrefissi));
                if (!rule.prefixes.contains(p.trimmed()))
                    rule.prefixes << p.trimmed();
            }
        } else if (key == QLatin1String("category") && (k == K::Watch || k == K::Quota)) {
            if (value.isEmpty())
                return bad(texts.text(ArchiveKey::MessRegolaCategoria));
            rule.categories << value;
        } else if (key == QLatin1String("days") && k == K::FirstAbroad) {
            const auto d = number(value, 1, 3650);
            if (!d)
                return bad(texts.text(ArchiveKey::MessRegolaNumeroGiorni));
            rule.lookbackDays = *d;
        } else if (key == QLatin1String("calls") && (k == K::Burst || k == K::Quota)) {
            // A burst needs at least two calls, a quota may be as low as one. The key fills a
            // different field for each.
            const auto n = number(value, k == K::Burst ? 2 : 1, 1000000);
            if (!n)
                return bad(texts.text(ArchiveKey::MessRegolaChiamate));
            (k == K::Burst ? rule.calls : rule.limit) = *n;
            limitGiven = true;
        } else if (key == QLatin1String("minutes") && k == K::Burst) {
            const auto n = number(value, 1, 24 * 60);
            if (!n)
                return bad(texts.text(ArchiveKey::MessRegolaMinuti));
            rule.minutes = *n;
        } else if (key == QLatin1String("user") && k == K::Quota) {
            userGiven = true;
            if (value.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
                continue;
            const auto u = number(value, 0, 254);
            if (!u)
                return bad(texts.text(ArchiveKey::MessRegolaUtente));
            rule.user = *u;
        } else if (key == QLatin1String("warning") && k == K::Quota) {
            const auto p = number(value, 1, 100);
            if (!p)
                return bad(texts.text(ArchiveKey::MessRegolaPercentuale));
            rule.warnPercent = *p;
        } else {
            error = texts.text(ArchiveKey::MessRegolaNonImpostazione).arg(w.at(i), kindName(k));
            return std::nullopt;
        }
    }
    // prefix= with nothing behind it passes the loop above, so the lists are judged once the
    // settings have been read.
    if ((rule.kind == AlertRule::Kind::Watch || rule.kind == AlertRule::Kind::Emergency)
        && rule.prefixes.isEmpty() && rule.categories.isEmpty()) {
        error = texts.text(ArchiveKey::MessRegolaPrefissoCategoria).arg(kindName(rule.kind));
        return std::nullopt;
    }
    if (rule.kind == AlertRule::Kind::Quota && (!limitGiven || !userGiven)) {
        error = texts.text(ArchiveKey::MessRegolaQuota);
        return std::nullopt;
    }
    return rule;
}

} // namespace

// holidayList() expands it into these days and holidayText() folds them back, so a change here
// alters what rules written with it mean.
QList<int> italianFixedHolidays()
{
    return { 101, 106, 425, 501, 602, 815, 1101, 1208, 1225, 1226 };
}

// Settings come out in a fixed order with defaults filled in, so burst and burst minutes=10 both
// give burst calls=10 minutes=10. Another order or spelling would make a new key, which alerts
// stored under the old one would not match.
QString AlertRule::text() const
{
    QStringList parts { kindName(kind) };
    const auto listed = [&](const char *key, const QStringList &values) {
        if (!values.isEmpty())
            parts << QLatin1String(key) + QLatin1Char('=') + values.join(QLatin1Char(','));
    };
    switch (kind) {
    case Kind::OutOfHours:
        parts << QStringLiteral("days=") + dayListText(days)
              << QStringLiteral("hours=%1-%2").arg(minuteText(startMinute), minuteText(endMinute))
              << QStringLiteral("holidays=") + holidayText(holidays);
        break;
    case Kind::Watch:
    case Kind::Emergency:
        listed("prefix", prefixes);
        for (const QString &c : categories)
            parts << QStringLiteral("category=") + quoted(c);
        break;
    case Kind::FirstAbroad:
        parts << QStringLiteral("days=%1").arg(lookbackDays);
        break;
    case Kind::Burst:
        parts << QStringLiteral("calls=%1").arg(calls) << QStringLiteral("minutes=%1").arg(minutes);
        break;
    case Kind::Quota:
        parts << (user ? QStringLiteral("user=%1").arg(*user) : QStringLiteral("user=all"));
        listed("prefix", prefixes);
        for (const QString &c : categories)
            parts << QStringLiteral("category=") + quoted(c);
        parts << QStringLiteral("calls=%1").arg(limit)
              << QStringLiteral("warning=%1").arg(warnPercent);
        break;
    }
    return parts.join(QLatin1Char(' '));
}

// Adding 99 before the division rounds the share up: 80 percent of 10 is 899 / 100 = 8. For a
// limit of 3 it is 339 / 100 = 3, the alert's own call, so the result is 0. The product is taken
// in 64 bits so that a large limit cannot overflow it.
int AlertRule::warnAt() const
{
    const int at = int((qint64(limit) * warnPercent + 99) / 100);
    return at >= limit ? 0 : std::max(1, at);
}

namespace {

// A comment of the default rules, cut into lines of at most 80 characters.
QString comment(const QString &text)
{
    QString out, line = QStringLiteral("#");
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The second test keeps a word too long for a line from leaving a bare # before it; such a
        // word stands whole on its own line.
        if (line.size() + 1 + word.size() > 80 && line.size() > 1) {
            out += line + QLatin1Char('\n');
            line = QStringLiteral("#");
        }
        line += QLatin1Char(' ') + word;
    }
    return out + line + QLatin1Char('\n');
}

} // namespace

QString AlertRules::defaultText(const ExtraTexts &texts)
{
    using K = ArchiveKey;
    // The rule lines are fixed text, since ruleOf() knows these words in one language; the
    // comments come from texts. The quota line starts with #, so parse() skips it.
    return comment(texts.text(K::RegoleIntro)) + comment(texts.text(K::RegoleFuoriOrario))
        + QStringLiteral("out-of-hours days=mon-fri hours=07:00-20:00 holidays=it\n")
        + comment(texts.text(K::RegoleSorvegliati)) + QStringLiteral("watch prefix=84,89\n")
        + comment(texts.text(K::RegoleEstero)) + QStringLiteral("first-abroad days=90\n")
        + comment(texts.text(K::RegoleRaffica)) + QStringLiteral("burst calls=10 minutes=10\n")
        + comment(texts.text(K::RegoleEmergenza))
        + QStringLiteral("emergency prefix=112,113,115,118,1530\n")
        + comment(texts.text(K::RegoleQuota))
        + QStringLiteral("# quota user=5 prefix=3 calls=10 warning=80\n");
}

AlertRules::Parsed AlertRules::parse(const QString &text, const ExtraTexts &texts)
{
    Parsed out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        // # opens a comment at the start of a line and nowhere else, as it is a dial symbol too:
        // prefix=#31 stays a prefix.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList w = words(line);
        QString error;
        const std::optional<AlertRule> rule = w.isEmpty() ? std::nullopt : ruleOf(w, texts, error);
        // A refused line does not stop the others, so good rules and errors are returned together.
        // i + 1 counts blank and comment lines as well.
        if (rule)
            out.rules << *rule;
        else
            out.errors << texts.text(ArchiveKey::MessRegolaRiga).arg(i + 1).arg(error);
    }
    return out;
}
