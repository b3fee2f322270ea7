/*
 * Builds the two lines above an export's calls; column order is fixed here.
 */
#include "lang/exporttitles.h"

#include "lang/stringhe.h"

namespace CallExport {

QStringList titles(const Stringhe &s)
{
    // Order matters: user first, number of calls last.
    return { s.UtenteTab(), s.CifreTab(), s.GiornoTab(), s.MeseTab(), s.OraTab(), s.MinutiTab(),
        s.NumChiamTab() };
}

QStringList headerLines(const QStringList &titles)
{
    return { titles.join(QLatin1Char('\t')), QString() };
}

} // namespace CallExport
