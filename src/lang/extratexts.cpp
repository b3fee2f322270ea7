/*
 * Keeps the texts that a language file gives by name and answers lookups from them, with the
 * built-in English text as the fallback. loadLanguageFile() hands the lines that follow the first
 * Stringhe::KeyCount ones to load(), which replaces whatever was given before; text() and
 * counted() then read that store.
 */
#include "lang/extratexts.h"

#include "base/logging.h"
#include "base/textfile.h"
#include "lang/langkeys.h"
#include "lang/stringhe.h"

// Both arrays must hold at least count entries. The lists grow in step, so one index gives a key's
// name and its English text.
TextTable::TextTable(const char *const *names, const char *const *english, int count)
{
    for (int i = 0; i < count; ++i) {
        this->names.append(QString::fromLatin1(names[i]));
        this->english.append(QString::fromUtf8(english[i]));
    }
}

ExtraTexts::ExtraTexts()
{
    load({});
}

QString ExtraTexts::text(Key key) const
{
    // Presence decides, not content: a line "ColNome=" gives an empty text, which is returned
    // instead of the English one.
    const auto it = m_given.constFind(key.name());
    return it != m_given.constEnd() ? *it : key.english();
}

QString ExtraTexts::keyName(Key key)
{
    return key.name();
}

QString ExtraTexts::builtInText(Key key)
{
    return key.english();
}

void ExtraTexts::load(const QStringList &lines)
{
    // Without this, a key that the new file lacks would keep the text of the language loaded
    // before.
    m_given.clear();
    for (const QString &line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        // Drops lines without "=" (-1) and those with nothing before it (0). The split is at the
        // first "=", so "MessPagina=a = b" gives the text "a = b". Nothing is trimmed: a blank
        // before "=" becomes part of the key, which is then not found. Of two lines with the same
        // key, the later one counts.
        if (eq > 0)
            m_given.insert(line.left(eq), line.mid(eq + 1));
    }
}

QString ExtraTexts::counted(Key one, Key other, qint64 n) const
{
    // Without this, a file that translates only the plural would show the English singular at n =
    // 1, amid its own texts.
    if (m_given.contains(other.name()) && !m_given.contains(one.name()))
        return text(other);
    // Only the part before "_" counts, in lower case: "pt_BR" gives "pt". A file without
    // CodiceLingua has the built-in "en".
    const QString language = text(LangKey::CodiceLingua).section(QLatin1Char('_'), 0, 0).toLower();
    // For n = 0, "fr" takes the singular and "en" the plural. A negative n takes the plural in
    // both.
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
        // Clears what an earlier file gave, so a failed change of language does not leave the old
        // one in place.
        load({});
        return false;
    }
    // A file with no further lines gives an empty list here: the built-in texts apply and the
    // result is still true, which means only that the file was read.
    load(lines->mid(Stringhe::KeyCount));
    return true;
}
