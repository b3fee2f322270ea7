#pragma once

#include "archive/archivestore.h"
#include "archive/callcategories.h"

#include <QList>
#include <optional>

// The category rules every PC reads and the window edits, and their colours.
class CategoryStore : public ArchiveStore {
public:
    using ArchiveStore::ArchiveStore;

    // In the operator's order; kept is false while the archive has never been
    // given any.
    struct CategoryTable {
        bool kept = false;
        QList<CategoryRule> rules;
        // By stored name; none in an archive of an earlier version read as it is.
        CallCategories::Colours colours;
    };
    // Nothing on a database error (an archive of a version without them).
    std::optional<CategoryTable> categoryTable();
    // Replaces the rules (the first for a prefix counts).
    bool setCategoryRules(const QList<CategoryRule> &rules);
    // Gives an archive never given any these rules; one that has some keeps
    // them. The archive's rules after it; nothing on a database error.
    std::optional<QList<CategoryRule>> giveCategoryRules(const QList<CategoryRule> &rules);
    // The categories to use: the archive's. An archive never given any takes
    // the rules of the file at importPath once (the defaults where there is no
    // such file); one that cannot be written is left as it is and the file or
    // the defaults are used as they are.
    CallCategories categories(const ExtraTexts &texts, const QString &importPath);
    // The rules from a file (CallCategories::parse), and to one; the default
    // categories named in the language of the store's texts.
    bool importCategories(const QString &path);
    bool exportCategories(const QString &path);

private:
    bool storeCategoryRules(const QList<CategoryRule> &rules);
    // The colours the archive gave its categories, added to colours.
    bool storedColours(CallCategories::Colours &colours);
    std::optional<bool> categoriesKept();
};
