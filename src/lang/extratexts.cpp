#include "lang/extratexts.h"

#include "base/logging.h"
#include "base/textfile.h"
#include "lang/stringhe.h"

#include <QHash>

namespace {

const std::array<const char *, ExtraTexts::KeyCount> kNames = {
#define VOCARD_EXTRA_NAME(name, english) #name,
    VOCARD_EXTRA_KEYS(VOCARD_EXTRA_NAME)
#undef VOCARD_EXTRA_NAME
};

const std::array<const char *, ExtraTexts::KeyCount> kEnglish = {
#define VOCARD_EXTRA_ENGLISH(name, english) english,
    VOCARD_EXTRA_KEYS(VOCARD_EXTRA_ENGLISH)
#undef VOCARD_EXTRA_ENGLISH
};

const QHash<QString, int> &indexByName()
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < ExtraTexts::KeyCount; ++i)
            h.insert(QString::fromLatin1(kNames[size_t(i)]), i);
        return h;
    }();
    return index;
}

} // namespace

ExtraTexts::ExtraTexts()
{
    load({});
}

QString ExtraTexts::keyName(Key key)
{
    return QString::fromLatin1(kNames[size_t(key)]);
}

QString ExtraTexts::builtInText(Key key)
{
    return QString::fromUtf8(kEnglish[size_t(key)]);
}

void ExtraTexts::load(const QStringList &lines)
{
    for (int i = 0; i < KeyCount; ++i) {
        m_texts[size_t(i)] = builtInText(Key(i));
        m_given[size_t(i)] = false;
    }
    for (const QString &line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const auto it = indexByName().constFind(line.left(eq));
        if (it != indexByName().constEnd()) {
            m_texts[size_t(*it)] = line.mid(eq + 1);
            m_given[size_t(*it)] = true;
        }
    }
}

QString ExtraTexts::counted(Key one, Key other, qint64 n) const
{
    if (m_given[size_t(other)] && !m_given[size_t(one)])
        return text(other);
    const QString language = text(Key::CodiceLingua).section(QLatin1Char('_'), 0, 0).toLower();
    const bool singular = language == QLatin1String("fr") || language == QLatin1String("pt")
        ? (n == 0 || n == 1)
        : n == 1;
    return text(singular ? one : other);
}

bool ExtraTexts::loadLanguageFile(const QString &path)
{
    const std::optional<QStringList> lines = TextFile::readLines(path);
    if (!lines) {
        qCDebug(lcLang).noquote() << "language file not read, built-in texts:" << path;
        load({});
        return false;
    }
    load(lines->mid(Stringhe::KeyCount));
    return true;
}
