/*
 * Turns a table of number prefixes into numbered categories and classifies a number by it, either
 * in memory or through an SQL expression. Text from the file becomes rules, default names are
 * changed to their stored form, and the constructor then derives the sorted rules, the numbers,
 * the names and the colours from them. indexOf and sqlIndex walk the same sorted rules with the
 * same numbers, so a change to one needs the same change in the other.
 */
#include "archive/callcategories.h"

#include "archive/archivekeys.h"
#include "base/outputfile.h"
#include "lang/extratexts.h"

#include <QFile>
#include <QSet>
#include <algorithm>

// Even without rules names() has one entry, so otherIndex() is 0 and every number falls there.
CallCategories::CallCategories()
    : CallCategories({}, QString())
{
}

namespace {

// The names of the default categories, "other" included.
constexpr ArchiveKey kDefaultNames[] = { ArchiveKey::NomeCatInternazionale,
    ArchiveKey::NomeCatMobile, ArchiveKey::NomeCatNumeroVerde, ArchiveKey::NomeCatCondiviso,
    ArchiveKey::NomeCatEmergenza, ArchiveKey::NomeCatGeografico, ArchiveKey::NomeCatAltro };

} // namespace

// A default is recognised only by an exact match with its built-in text, so a typed name that
// equals one is translated too.
QString CallCategories::shownName(const QString &stored, const ExtraTexts &texts)
{
    for (const ExtraTexts::Key key : kDefaultNames)
        if (stored == ExtraTexts::builtInText(key))
            return texts.text(key);
    return stored;
}

// Undoes shownName, provided texts is the language the name was shown in; with another language a
// default name would pass through as a typed one.
QString CallCategories::storedName(const QString &shown, const ExtraTexts &texts)
{
    for (const ExtraTexts::Key key : kDefaultNames)
        if (shown == texts.text(key))
            return ExtraTexts::builtInText(key);
    return shown;
}

QList<CategoryRule> CallCategories::shownRules(
    const QList<CategoryRule> &rules, const ExtraTexts &texts)
{
    QList<CategoryRule> out = rules;
    for (CategoryRule &r : out)
        r.category = shownName(r.category, texts);
    return out;
}

QList<CategoryRule> CallCategories::storedRules(
    const QList<CategoryRule> &rules, const ExtraTexts &texts)
{
    QList<CategoryRule> out = rules;
    for (CategoryRule &r : out)
        r.category = storedName(r.category, texts);
    return out;
}

CallCategories::CallCategories(const QList<CategoryRule> &rules, const QString &otherName,
    const ExtraTexts *shownIn, const Colours &colours)
{
    const auto shown = [shownIn](const QString &stored) {
        return shownIn ? shownName(stored, *shownIn) : stored;
    };
    // The first rule for a prefix wins. An empty prefix is dropped because every number starts
    // with it.
    QSet<QString> seen;
    for (const CategoryRule &r : rules) {
        if (r.prefix.isEmpty() || seen.contains(r.prefix))
            continue;
        seen.insert(r.prefix);
        m_rules << r;
    }
    // Longest first; the stable sort keeps the file's order among equals.
    std::stable_sort(
        m_rules.begin(), m_rules.end(), [](const CategoryRule &a, const CategoryRule &b) {
            // With the longest prefix first, the first match is the right one: 0039 meets "00"
            // before "0".
            return a.prefix.size() > b.prefix.size();
        });

    // Numbered by the stored names, so that windows in different languages
    // key the calls alike.
    QStringList names;
    // A category called like "other", in its stored or shown form, gets no number of its own, so
    // "other" is not listed twice.
    for (const CategoryRule &r : qAsConst(m_rules))
        if (!names.contains(r.category) && r.category != otherName
            && shown(r.category) != otherName)
            names << r.category;
    std::sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    for (const CategoryRule &r : qAsConst(m_rules)) {
        // Names left out above give -1 and take names.size(), the position "other" gets when it is
        // appended below: with six names, 6.
        const int index = int(names.indexOf(r.category));
        m_ruleIndex << (index < 0 ? int(names.size()) : index);
    }
    for (const QString &name : qAsConst(names))
        m_names << shown(name);
    m_names << otherName;
    m_storedNames = names;
    m_colours = withColours(colours, names);
}

const QList<quint32> &CallCategories::palette()
{
    // Qt Charts' light series colours, then darker ones; grey is "other"'s.
    static const QList<quint32> colours = { 0x209fdf, 0x99ca53, 0xf6a625, 0x6d5fd5, 0xbf593e,
        0x2fb5a3, 0xd6488a, 0x15628a, 0x5c7d2f, 0xa86a0c, 0x3f3591, 0x7a3322, 0x1c6e63, 0x8a2456 };
    return colours;
}

CallCategories::Colours CallCategories::withColours(
    const Colours &given, const QStringList &storedNames)
{
    // Colours of names no longer in use stay in the result, so they still count as taken and are
    // not handed to a new category.
    Colours out = given;
    for (const QString &name : storedNames) {
        if (out.contains(name))
            continue;
        QSet<quint32> taken;
        for (const quint32 c : qAsConst(out))
            taken.insert(c);
        // This stays only when the whole palette is taken: with 14 colours and 14 entries, 14 % 14
        // starts again at the first.
        quint32 colour = palette().at(out.size() % palette().size());
        for (const quint32 c : palette())
            if (!taken.contains(c)) {
                colour = c;
                break;
            }
        out.insert(name, colour);
    }
    return out;
}

quint32 CallCategories::colour(int index) const
{
    // "Other" has no stored name, so its index equals m_storedNames.size() and ends here, as does
    // an index out of range.
    if (index < 0 || index >= m_storedNames.size())
        return otherColour;
    return m_colours.value(m_storedNames.at(index), otherColour);
}

QList<CategoryRule> CallCategories::defaultRules(const ExtraTexts &texts)
{
    using K = ArchiveKey;
    return {
        { QStringLiteral("00"), texts.text(K::NomeCatInternazionale) },
        { QStringLiteral("3"), texts.text(K::NomeCatMobile) },
        { QStringLiteral("800"), texts.text(K::NomeCatNumeroVerde) },
        { QStringLiteral("803"), texts.text(K::NomeCatNumeroVerde) },
        { QStringLiteral("84"), texts.text(K::NomeCatCondiviso) },
        { QStringLiteral("89"), texts.text(K::NomeCatCondiviso) },
        { QStringLiteral("1"), texts.text(K::NomeCatEmergenza) },
        { QStringLiteral("0"), texts.text(K::NomeCatGeografico) },
    };
}

QList<CategoryRule> CallCategories::parse(const QString &text)
{
    QList<CategoryRule> rules;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first tab separates; later ones stay inside the category name. Repeated
        // prefixes are kept here and dropped by the constructor.
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        const QString prefix = line.left(tab).trimmed();
        const QString category = line.mid(tab + 1).trimmed();
        if (!prefix.isEmpty() && !category.isEmpty())
            rules.append({ prefix, category });
    }
    return rules;
}

QString CallCategories::format(const QList<CategoryRule> &rules)
{
    QString text;
    for (const CategoryRule &r : rules)
        text += r.prefix + QLatin1Char('\t') + r.category + QStringLiteral("\r\n");
    return text;
}

bool CallCategories::save(const QString &path, const QList<CategoryRule> &rules, QString *error)
{
    OutputFile file(path);
    // The steps run in this order and stop at the first failure, so nothing is committed after a
    // failed write.
    if (file.open() && file.write(format(rules).toUtf8()) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

std::optional<QList<CategoryRule>> CallCategories::readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return parse(QString::fromUtf8(bytes));
}

CallCategories CallCategories::loadOrCreate(
    const QString &path, const ExtraTexts &texts, QString *error)
{
    const QString other = texts.text(ArchiveKey::NomeCatAltro);
    QFile file(path);
    if (!file.exists()) {
        const QList<CategoryRule> rules = defaultRules(texts);
        // A failed write is reported, but the default categories are still returned and usable.
        if (!save(path, rules) && error)
            *error = path;
        return CallCategories(storedRules(rules, texts), other, &texts);
    }
    const std::optional<QList<CategoryRule>> rules = readFile(path);
    if (!rules) {
        if (error)
            *error = path;
        // These names skip storedRules and serve as stored names directly, while shownIn still
        // translates them for display.
        return CallCategories(defaultRules(ExtraTexts()), other, &texts);
    }
    return CallCategories(storedRules(*rules, texts), other, &texts);
}

int CallCategories::indexOf(const QString &digits) const
{
    for (int i = 0; i < m_rules.size(); ++i)
        if (digits.startsWith(m_rules.at(i).prefix))
            return m_ruleIndex.at(i);
    return otherIndex();
}

SqlPart CallCategories::sqlIndex(const QString &column) const
{
    // A CASE without any WHEN is not valid SQL, so an empty table gives the plain number.
    if (m_rules.isEmpty())
        return { QString::number(otherIndex()), {} };
    SqlPart part { QStringLiteral("CASE"), {} };
    for (int i = 0; i < m_rules.size(); ++i) {
        const CategoryRule &r = m_rules.at(i);
        // CASE takes the first true branch, as indexOf does. A rule "800" numbered 4 adds "WHEN
        // substr(digits, 1, 3) = ? THEN 4" for the column digits; column goes into the text as it
        // is, the prefix is bound.
        part.sql += QStringLiteral(" WHEN substr(%1, 1, %2) = ? THEN %3")
                        .arg(column)
                        .arg(r.prefix.size())
                        .arg(m_ruleIndex.at(i));
        // Binds follow the order of the placeholders, one for each rule.
        part.binds << r.prefix;
    }
    part.sql += QStringLiteral(" ELSE %1 END").arg(otherIndex());
    return part;
}
