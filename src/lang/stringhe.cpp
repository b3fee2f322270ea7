/*
 * Holds the built-in texts and the lookup by key name. The text table and the name list are both
 * expanded from the same macro, so one index serves them and m_texts alike.
 */
#include "stringhe.h"

#include <QHash>

namespace {

const char *const kBuiltIn[Stringhe::KeyCount] = {
#define VOCARD_STRINGHE_TEXT(name, english) english,
    VOCARD_STRINGHE_KEYS(VOCARD_STRINGHE_TEXT)
#undef VOCARD_STRINGHE_TEXT
};

// Built on first use from keys(), giving each name its position, for example "NomeTab2" 1.
const QHash<QString, int> &keyIndex()
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const QStringList &names = Stringhe::keys();
        for (int i = 0; i < names.size(); ++i)
            h.insert(names.at(i), i);
        return h;
    }();
    return index;
}

} // namespace

Stringhe::Stringhe()
{
    for (int i = 0; i < KeyCount; ++i)
        m_texts[static_cast<size_t>(i)] = QString::fromLatin1(kBuiltIn[i]);
}

QString Stringhe::value(const QString &key) const
{
    // Position 0 is a real key, so -1 marks an unknown name.
    const int i = keyIndex().value(key, -1);
    return i < 0 ? QString() : m_texts[static_cast<size_t>(i)];
}

bool Stringhe::setValue(const QString &key, const QString &text)
{
    const int i = keyIndex().value(key, -1);
    if (i < 0)
        return false;
    m_texts[static_cast<size_t>(i)] = text;
    return true;
}

const QStringList &Stringhe::keys()
{
    static const QStringList names = {
#define VOCARD_STRINGHE_NAME(name, english) QStringLiteral(#name),
        VOCARD_STRINGHE_KEYS(VOCARD_STRINGHE_NAME)
#undef VOCARD_STRINGHE_NAME
    };
    return names;
}

QString Stringhe::builtInText(Key key)
{
    return QString::fromLatin1(kBuiltIn[static_cast<int>(key)]);
}
