#pragma once

#include "archive/sqlpart.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class ExtraTexts;

// One line of the category table: the numbers starting with prefix belong to category.
struct CategoryRule {
    QString prefix;
    QString category;
    bool operator==(const CategoryRule &o) const
    {
        return prefix == o.prefix && category == o.category;
    }
};

// The categories of dialled numbers, from a table of number prefixes the
// operator can edit. The longest prefix a number starts with gives its category;
// a number no prefix matches is in the "other" category.
//
// Categories are numbered by their names in alphabetical order, "other" last:
// the same number is the key the database groups, filters and sorts by.
//
// Each category has a colour of its own for good, kept by the archive with its
// stored name (0xRRGGBB): a new category takes the first colour no category
// was given, so editing the categories changes no other category's colour and
// one month's chart compares with the next. "Other" is always grey.
class CallCategories {
public:
    using Colours = QHash<QString, quint32>; // by stored name

    CallCategories();
    // Numbered by the names of the rules; shownIn, when given, is the language
    // the default categories are named in (see shownName). A category without
    // a colour in colours takes one as withColours gives it.
    CallCategories(const QList<CategoryRule> &rules, const QString &otherName,
        const ExtraTexts *shownIn = nullptr, const Colours &colours = {});

    // The colours given, and one for each of the names (stored, in the order
    // they are numbered) that has none: the first of palette() that no name
    // was given, or in turn once every one was.
    static Colours withColours(const Colours &given, const QStringList &storedNames);
    static const QList<quint32> &palette();
    static constexpr quint32 otherColour = 0x8c8c8c;

    static QString fileName() { return QStringLiteral("Categories.txt"); }

    // The Italian numbering plan: international (00), mobile (3), toll-free (800,
    // 803), shared-cost and premium (84, 89), emergency and public services (1),
    // geographic (0); the names in the language of texts.
    static QList<CategoryRule> defaultRules(const ExtraTexts &texts);

    // The archive keeps a default category by its built-in name (the English
    // one): each language shows it by its own name, while a name the operator
    // typed stays as typed. Archives of earlier versions hold the built-in
    // names too.
    static QString shownName(const QString &stored, const ExtraTexts &texts);
    static QString storedName(const QString &shown, const ExtraTexts &texts);
    static QList<CategoryRule> shownRules(
        const QList<CategoryRule> &rules, const ExtraTexts &texts);
    static QList<CategoryRule> storedRules(
        const QList<CategoryRule> &rules, const ExtraTexts &texts);

    // "prefix<TAB>category" lines (UTF-8); blank lines, lines starting with "#"
    // and lines without a prefix or a category are skipped. The first line for a
    // prefix counts.
    static QList<CategoryRule> parse(const QString &text);
    static QString format(const QList<CategoryRule> &rules);

    // Reads the table from path; a missing file is first created with the
    // defaults. An unreadable file gives the defaults and *error says why.
    static CallCategories loadOrCreate(
        const QString &path, const ExtraTexts &texts, QString *error = nullptr);
    static bool save(
        const QString &path, const QList<CategoryRule> &rules, QString *error = nullptr);
    // The rules of a file written by save (or by hand); none when there is no
    // such file or it cannot be read (*error says why).
    static std::optional<QList<CategoryRule>> readFile(
        const QString &path, QString *error = nullptr);

    const QList<CategoryRule> &rules() const { return m_rules; }
    // Every category name by number, as shown; the last is "other".
    const QStringList &names() const { return m_names; }
    int otherIndex() const { return int(m_names.size()) - 1; }

    // The stored names, in the order of names() ("other" left out).
    const QStringList &storedNames() const { return m_storedNames; }
    const Colours &colours() const { return m_colours; }
    // The colour of category index; "other" grey.
    quint32 colour(int index) const;

    int indexOf(const QString &digits) const;
    QString categoryOf(const QString &digits) const { return m_names.at(indexOf(digits)); }

    // An SQL expression giving the category number of the text in column.
    SqlPart sqlIndex(const QString &column) const;

private:
    QList<CategoryRule> m_rules; // longest prefix first
    QList<int> m_ruleIndex; // the category number of each rule
    QStringList m_names;
    QStringList m_storedNames;
    Colours m_colours;
};
