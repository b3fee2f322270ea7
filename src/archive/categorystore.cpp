/*
 * Keeps the prefix rules, the category colours and a flag row in the archive's database, and
 * builds from them the CallCategories a program works with. Both ways of writing open a
 * transaction and call storeCategoryRules(), so rules, colours and flag change together or not at
 * all. The flag, not the number of rules, says whether the archive was given categories, so an
 * emptied list stays empty. categories() reads the table first and turns to a file or the defaults
 * when the flag is missing or the read failed.
 */
#include "archive/categorystore.h"
#include "archive/archivekeys.h"

#include <QDir>
#include <QSet>
#include <QSqlError>

using K = ArchiveKey;

namespace {

const QString kCategoriesFlag = QStringLiteral("categories");

} // namespace

// True with the flag row, false without it, nothing when the query fails. Callers test for nothing
// first: a failed read taken for false would let new rules replace those already there.
std::optional<bool> CategoryStore::categoriesKept()
{
    std::optional<QSqlQuery> q = query(
        { QStringLiteral("SELECT 1 FROM archive_flags WHERE name = ?"), { kCategoriesFlag } },
        phrase(K::FaseLetturaCategorie));
    if (!q)
        return std::nullopt;
    return q->next();
}

std::optional<CategoryStore::CategoryTable> CategoryStore::categoryTable()
{
    error() = {};
    if (!m_c.isOpen())
        return std::nullopt;
    // The flag and the rules as one program left them.
    const ReadSnapshot snapshot(database());
    CategoryTable table;
    const std::optional<bool> kept = categoriesKept();
    if (!kept)
        return std::nullopt;
    table.kept = *kept;
    std::optional<QSqlQuery> q
        = query({ QStringLiteral("SELECT prefix, name FROM category_rules ORDER BY position"), {} },
            phrase(K::FaseLetturaCategorie));
    if (!q)
        return std::nullopt;
    while (q->next())
        table.rules.append({ q->value(0).toString(), q->value(1).toString() });
    if (!storedColours(table.colours))
        return std::nullopt;
    return table;
}

// Inserts into the map it is given. False is kept for a failed query, so a missing table does not
// make categoryTable() fail.
bool CategoryStore::storedColours(CallCategories::Colours &colours)
{
    // An archive of an earlier version, read as it is, has none yet.
    if (!database().tables().contains(QStringLiteral("category_colours")))
        return true;
    std::optional<QSqlQuery> q
        = query({ QStringLiteral("SELECT name, colour FROM category_colours"), {} },
            phrase(K::FaseLetturaCategorie));
    if (!q)
        return false;
    while (q->next())
        colours.insert(q->value(0).toString(), quint32(q->value(1).toLongLong()));
    return true;
}

// Needs a transaction opened by the caller, as it neither commits nor rolls back. After false the
// old rules may already be deleted, so both callers roll back.
bool CategoryStore::storeCategoryRules(const QList<CategoryRule> &rules)
{
    const QString doing = phrase(K::FaseScritturaCategorie);
    // A viewer keying the calls by the categories finishes its step first.
    if (!m_c.dialect().lockKeys.isEmpty() && !run(m_c.dialect().lockKeys, doing))
        return false;
    if (!run(QStringLiteral("DELETE FROM category_rules"), doing))
        return false;
    QSqlQuery q(database());
    q.prepare(
        QStringLiteral("INSERT INTO category_rules(prefix, name, position) VALUES (?, ?, ?)"));
    QSet<QString> seen;
    int position = 0;
    for (const CategoryRule &rule : rules) {
        // The position advances for stored rules only, which leaves no gaps: of the prefixes 06,
        // an empty one, 06 again and 02, the first 06 gets position 0, 02 gets 1, and the other
        // two are dropped.
        if (rule.prefix.isEmpty() || rule.category.isEmpty() || seen.contains(rule.prefix))
            continue;
        seen.insert(rule.prefix);
        q.bindValue(0, rule.prefix);
        q.bindValue(1, rule.category);
        q.bindValue(2, position++);
        if (!exec(q, doing))
            return false;
    }
    // A new category takes its colour with it; the others keep theirs, and
    // those of categories gone stay taken.
    CallCategories::Colours colours;
    if (!storedColours(colours))
        return false;
    const CallCategories::Colours given
        = CallCategories::withColours(colours, CallCategories(rules, QString()).storedNames());
    QSqlQuery c(database());
    c.prepare(QStringLiteral("INSERT INTO category_colours(name, colour) VALUES (?, ?)"));
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        // Skipping known names keeps this to new rows; no colour already stored is updated or
        // deleted here.
        if (colours.contains(it.key()))
            continue;
        c.bindValue(0, it.key());
        // Bound as 64 bits because an unsigned colour such as 4278190080 does not fit a signed
        // 32-bit integer; storedColours() reads it back the same way.
        c.bindValue(1, qint64(it.value()));
        if (!exec(c, doing))
            return false;
    }
    const std::optional<bool> kept = categoriesKept();
    if (!kept)
        return false;
    if (*kept)
        return true;
    return exec(
        { QStringLiteral("INSERT INTO archive_flags(name) VALUES (?)"), { kCategoriesFlag } },
        doing);
}

bool CategoryStore::setCategoryRules(const QList<CategoryRule> &rules)
{
    error() = {};
    if (!m_c.isOpen() || !begin())
        return false;
    // The access entry belongs to the same transaction, so rules that cannot be logged are not
    // changed either.
    if (!storeCategoryRules(rules)
        || !logAccess(AccessEntry::Action::CategoriesChanged,
            AccessDetails(AccessDetails::Kind::CategoriesStored)
                .set(QLatin1String("prefixes"), qint64(rules.size()))))
        return rollback(), false;
    return commit();
}

std::optional<QList<CategoryRule>> CategoryStore::giveCategoryRules(
    const QList<CategoryRule> &rules)
{
    error() = {};
    if (!m_c.isOpen() || m_c.isReadOnly() || !begin())
        return std::nullopt;
    // Another PC may have given the archive its categories meanwhile.
    const std::optional<bool> kept = categoriesKept();
    if (!kept)
        return rollback(), std::nullopt;
    if (*kept) {
        // Nothing was written yet, so the transaction just ends before categoryTable() takes its
        // own snapshot to read the rules that are there.
        rollback();
        const std::optional<CategoryTable> theirs = categoryTable();
        return theirs ? std::optional(theirs->rules) : std::nullopt;
    }
    if (!storeCategoryRules(rules) || !commit())
        return rollback(), std::nullopt;
    return rules;
}

CallCategories CategoryStore::categories(const ExtraTexts &texts, const QString &importPath)
{
    const QString other = texts.text(ArchiveKey::NomeCatAltro);
    const std::optional<CategoryTable> table = categoryTable();
    if (table && table->kept)
        return CallCategories(table->rules, other, &texts, table->colours);
    // Given to the archive by the built-in names of the default categories,
    // whatever the language of the file or of this program.
    const std::optional<QList<CategoryRule>> fromFile
        = importPath.isEmpty() ? std::nullopt : CallCategories::readFile(importPath);
    const QList<CategoryRule> rules = fromFile ? CallCategories::storedRules(*fromFile, texts)
                                               : CallCategories::defaultRules(ExtraTexts());
    // After a failed read it is unknown whether the archive has rules, so nothing is written and
    // these serve for this call only.
    if (!table || m_c.isReadOnly())
        return CallCategories(rules, other, &texts);
    // May hold another PC's rules if that one was first; when the giving fails, the rules at hand
    // are used all the same.
    const std::optional<QList<CategoryRule>> given = giveCategoryRules(rules);
    return CallCategories(given ? *given : rules, other, &texts);
}

bool CategoryStore::importCategories(const QString &path)
{
    error() = {};
    QString why;
    // Read before the database is touched, so an unreadable file leaves the archive's rules as
    // they were.
    const std::optional<QList<CategoryRule>> rules = CallCategories::readFile(path, &why);
    if (!rules)
        return fail(ArchiveError::Kind::Failed,
            phrase(K::MessCategorieNonLette).arg(QDir::toNativeSeparators(path), why));
    return setCategoryRules(CallCategories::storedRules(*rules, texts()));
}

bool CategoryStore::exportCategories(const QString &path)
{
    const std::optional<CategoryTable> table = categoryTable();
    if (!table)
        return false;
    QString why;
    if (CallCategories::save(path, CallCategories::shownRules(table->rules, texts()), &why))
        return true;
    return fail(ArchiveError::Kind::Failed,
        phrase(K::MessCategorieNonScritte).arg(QDir::toNativeSeparators(path), why));
}
