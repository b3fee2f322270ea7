/*
 * Turns a pick in the language list into an ordered switch: the name is stored, the file applied,
 * the default names rebuilt and the choice logged.
 */
#include "languageswitcher.h"

#include "base/activitylog.h"
#include "lang/stringhe.h"

LanguageSwitcher::LanguageSwitcher(Stringhe &strings, ActivityLog &log)
    : m_strings(strings)
    , m_log(log)
{
}

QString LanguageSwitcher::pathOf(const QString &fileName) const
{
    return m_folder + QLatin1Char('/') + fileName;
}

bool LanguageSwitcher::choose(const QString &fileName)
{
    if (fileName == m_fileLingua)
        return false;
    // Must come before the callbacks, since currentPath() is built from this name.
    m_fileLingua = fileName;
    if (m_apply)
        m_apply(currentPath());
    if (m_regenerate)
        m_regenerate();
    // Logged in the new language, since the strings were just reloaded.
    m_log.AggRegistro(
        m_strings.SelezLingua() + QLatin1Char('\'') + m_fileLingua + QLatin1Char('\''));
    return true;
}
