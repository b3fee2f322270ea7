/*
 * Compares two rights file texts and words the differences for people to read. between() turns
 * each text into entries keyed by role through entriesOf(), which loads it into temporary
 * RightsTables with RightsFile's own reader, then records a changed name and, for each list, the
 * numbers gained and lost. text() and rows() only format the recorded changes. They work the
 * entry's label out again from role, so it follows the labels passed in, while Change::entry stays
 * English.
 */
#include "rights/rightsdiff.h"

#include "lang/stringhe.h"
#include "rights/rightsfile.h"
#include "rights/rightstables.h"

#include <QMap>
#include <algorithm>
#include <climits>

namespace {

// lists[0] holds the prefixes and lists[1] the preselection codes, without empty rows, so a gap
// between numbers plays no part in the comparison.
struct Entry {
    QString name;
    QStringList lists[2];
};

// Entries of a rights file text by role key: 0 everyone, 1..N-1 users, -1 free numbers.
QMap<int, Entry> entriesOf(const QString &text)
{
    // A text with only LF line ends stays in one piece here, so fewer than two names are found and
    // the result is empty.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The closing CR LF leaves an empty last piece, which would count as a name in a text without
    // headers.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    int names = 0;
    while (names < lines.size() && !RightsFile::isHeader(lines.at(names)))
        ++names;
    QMap<int, Entry> out;
    // Everyone and the free numbers need a name line each; 256 lines give N = 255, the largest
    // number crea() can take in its quint8.
    if (names < 2 || names > 256)
        return out;
    // The file holds no number of users: its name lines give it.
    const int N = names - 1;
    RightsTables tables;
    tables.crea(quint8(N));
    // The N + 1 name lines overwrite every default name, so the words of this Stringhe never reach
    // the result.
    if (!RightsFile::CaricaNumeri(lines, tables, Stringhe()))
        return out;
    for (int voce = 0; voce <= N; ++voce) {
        Entry e;
        e.name = tables.NomiUtenti(voce);
        for (int lista = 1; lista <= 2; ++lista)
            for (int riga = 1; riga <= RightsTables::NumRighe; ++riga) {
                const QString number = tables.DirittiUtente(voce, lista, riga);
                if (!number.isEmpty())
                    e.lists[lista - 1] << number;
            }
        // The free numbers sit at entry N, which differs between sets: entry 8 of one and entry 4
        // of another both get key -1 and are compared with each other.
        out.insert(voce == N ? -1 : voce, e);
    }
    return out;
}

QString roleText(int key)
{
    const RightsSetDiff::Labels english = RightsSetDiff::Labels::english();
    if (key == 0)
        return english.everyone;
    if (key < 0)
        return english.freeNumbers;
    return english.user.arg(key);
}

// Keeps the order of a and gives each number once. A number that only moved to another row, or is
// repeated more often, yields nothing.
QStringList minus(const QStringList &a, const QStringList &b)
{
    QStringList out;
    for (const QString &x : a)
        if (!b.contains(x) && !out.contains(x))
            out << x;
    return out;
}

} // namespace

RightsSetDiff RightsSetDiff::between(const QString &olderText, const QString &newerText)
{
    const QMap<int, Entry> older = entriesOf(olderText);
    const QMap<int, Entry> newer = entriesOf(newerText);
    QList<int> keys = older.keys();
    for (int k : newer.keys())
        if (!keys.contains(k))
            keys << k;
    // Everyone, the users in order, the free numbers last.
    std::sort(keys.begin(), keys.end(),
        [](int a, int b) { return (a < 0 ? INT_MAX : a) < (b < 0 ? INT_MAX : b); });
    RightsSetDiff diff;
    for (int key : keys) {
        // A key that one set lacks gives an empty Entry, so the numbers of a user who is gone all
        // count as removed and those of a new one as added.
        const Entry before = older.value(key);
        const Entry after = newer.value(key);
        // A name typed in place of another (an entry both sets have).
        if (older.contains(key) && newer.contains(key) && before.name != after.name) {
            Change c;
            c.entry = roleText(key);
            c.role = key;
            c.name = after.name;
            c.list = 0;
            c.added = QStringList { after.name };
            c.removed = QStringList { before.name };
            diff.changes << c;
        }
        for (int list = 0; list < 2; ++list) {
            Change c;
            c.entry = roleText(key);
            c.role = key;
            c.name = newer.contains(key) ? after.name : before.name;
            c.list = list + 1;
            c.added = minus(after.lists[list], before.lists[list]);
            c.removed = minus(before.lists[list], after.lists[list]);
            // An emptied list has at least one removed number, so the test below never drops a
            // Change with this flag set.
            c.emptied = !before.lists[list].isEmpty() && after.lists[list].isEmpty();
            if (!c.added.isEmpty() || !c.removed.isEmpty())
                diff.changes << c;
        }
    }
    return diff;
}

bool RightsSetDiff::emptiesAList() const
{
    return std::any_of(changes.begin(), changes.end(), [](const Change &c) { return c.emptied; });
}

RightsSetDiff::Labels RightsSetDiff::Labels::english()
{
    // The last member, name, is left out here and keeps its default.
    return { QStringLiteral("Everyone"), QStringLiteral("User %1"), QStringLiteral("Free numbers"),
        QStringLiteral("prefixes"), QStringLiteral("preselection codes"),
        QStringLiteral("No number changes.") };
}

QString RightsSetDiff::text() const
{
    return text(Labels::english());
}

QString RightsSetDiff::text(const Labels &labels) const
{
    if (changes.isEmpty())
        return labels.noChanges;
    QStringList lines;
    for (const Change &c : changes) {
        QStringList parts;
        for (const QString &n : c.added)
            parts << QLatin1Char('+') + n;
        for (const QString &n : c.removed)
            parts << QLatin1Char('-') + n;
        const QString entry = c.role == 0 ? labels.everyone
            : c.role < 0                  ? labels.freeNumbers
                                          : labels.user.arg(c.role);
        // arg() with several texts fills all places in one pass, so a "%1" inside an entry name
        // stays as typed. A rename reads "User 3 (Ufficio), name: +Ufficio -Casa".
        lines << QStringLiteral("%1 (%2), %3: %4")
                     .arg(entry, c.name,
                         c.list == 0       ? labels.name
                             : c.list == 1 ? labels.prefixes
                                           : labels.preselection,
                         parts.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n'));
}

QList<QStringList> RightsSetDiff::rows(const Labels &labels) const
{
    QList<QStringList> out;
    for (const Change &c : changes) {
        const QString entry = c.role == 0 ? labels.everyone
            : c.role < 0                  ? labels.freeNumbers
                                          : labels.user.arg(c.role);
        out.append({ QStringLiteral("%1 (%2)").arg(entry, c.name),
            c.list == 0       ? labels.name
                : c.list == 1 ? labels.prefixes
                              : labels.preselection,
            c.added.join(QLatin1Char(' ')), c.removed.join(QLatin1Char(' ')) });
    }
    return out;
}
