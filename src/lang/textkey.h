#pragma once

#include <QString>
#include <QStringList>
#include <iterator>

// One folder's texts: the names the language files give them and their
// built-in English, made once for every copy of the program's texts.
struct TextTable {
    TextTable(const char *const *names, const char *const *english, int count);

    QStringList names;
    QStringList english;
};

// Found through each table's key type; this one stands for "no table".
void textTable();

// A text of any folder's table: each folder declares its keys with
// VOCARD_TEXT_TABLE, and a key of any of them is a TextKey.
struct TextKey {
    TextKey() = default;
    template<typename Key, typename = decltype(textTable(Key {}))>
    TextKey(Key key) // NOLINT: every table's key is a text key
        : table(&textTable(key))
        , index(static_cast<int>(key))
    {
    }

    QString name() const { return table->names.at(index); }
    QString english() const { return table->english.at(index); }
    bool operator==(const TextKey &other) const
    {
        return table == other.table && index == other.index;
    }
    bool operator!=(const TextKey &other) const { return !(*this == other); }

    const TextTable *table = nullptr;
    int index = 0;
};

#define VOCARD_TEXT_ENUM(name, english) name,
#define VOCARD_TEXT_NAME(name, english) #name,
#define VOCARD_TEXT_ENGLISH(name, english) english,

// enum class Key { ... } and its table, from a list of X(Name, "English").
#define VOCARD_TEXT_TABLE(Key, LIST)                                                               \
    enum class Key { LIST(VOCARD_TEXT_ENUM) };                                                     \
    inline const TextTable &textTable(Key)                                                         \
    {                                                                                              \
        static const char *const names[] = { LIST(VOCARD_TEXT_NAME) };                             \
        static const char *const english[] = { LIST(VOCARD_TEXT_ENGLISH) };                        \
        static const TextTable table(names, english, int(std::size(names)));                       \
        return table;                                                                              \
    }
