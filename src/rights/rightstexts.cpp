/*
 * Builds the strings for the rights editor out of values the caller passes in, and keeps no state
 * between calls. Entry texts join language fragments with the entry's name, the title and number
 * prompt also contain fixed Italian words, and the refusals fill placeholders in ExtraTexts.
 * Nothing here shows a window or changes the tables.
 */
#include "rightstexts.h"

#include "base/texthelpers.h"
#include "dialsymbols.h"
#include "lang/stringhe.h"
#include "rights/rightskeys.h"
#include "rightstables.h"

namespace RightsTexts {

namespace {
    const QString kCrLf = QStringLiteral("\r\n");
}

QString titoloFinestra(quint8 N, const QString &utenti)
{
    return QStringLiteral("Orvessa - Software controllo Vocard v") + QStringLiteral("2.0")
        + QStringLiteral("  (") + QString::number(N) + QLatin1Char(' ') + utenti + QLatin1Char(')');
}

QString voceLista(int voce, const QString &nome)
{
    return QLatin1Char('(') + QString::number(voce) + QStringLiteral(") ") + nome;
}

QString descrizione(const RightsTables &tabelle, int voce, const Stringhe &oggetto)
{
    QString testo;
    // The role picks the fragments, and only a user's text carries the entry's name, set between
    // two language strings.
    switch (tabelle.ruolo(voce)) {
    case RightsTables::Ruolo::Chiunque:
        testo = oggetto.DescrUtente0();
        break;
    case RightsTables::Ruolo::Liberi:
        testo = oggetto.DescrLiberi();
        break;
    case RightsTables::Ruolo::Utente:
        testo = oggetto.DescrUtenti1() + tabelle.NomiUtenti(voce) + oggetto.DescrUtenti2();
        break;
    }
    return FormattaStringa(testo, 10000);
}

// Row 3, Cosa "Prefisso" and name "Mario" give 3° Prefisso per "MARIO", then the cancel hint on
// the next line. Only the hint passes through FormattaStringa.
QString promptNumero(
    const QString &Cosa, qint16 Riga, const QString &nomeVoce, const Stringhe &oggetto)
{
    return QString::number(Riga) + QStringLiteral("\u00B0 ") + Cosa + QStringLiteral(" per ")
        + QLatin1Char('"') + nomeVoce.toUpper() + QLatin1Char('"') + kCrLf
        + FormattaStringa(oggetto.MessPremAnnulla(), 55);
}

QString promptRinomina(int voce, const QString &nomeVoce, const Stringhe &oggetto)
{
    return FormattaStringa(oggetto.MessRinom1() + QLatin1Char(' ') + nomeVoce.toUpper()
            + QStringLiteral("'.") + oggetto.MessRinom2() + QString::number(voce),
        55);
}

QString vistaEsadecimale(const QByteArray &immagine)
{
    QString out;
    // Three characters per byte plus room for the two-character breaks: 512 bytes reserve 1536 +
    // 64 = 1600, and 1598 are used.
    out.reserve(immagine.size() * 3 + immagine.size() / 8);
    for (int i = 0; i < immagine.size(); ++i) {
        // Testing i != 0 avoids an empty first line; the last line gets no break after it.
        if (i != 0 && i % 16 == 0)
            out += kCrLf;
        out += Hex(quint8(immagine[i]), 2) + QLatin1Char(' ');
    }
    return out;
}

QString messaggioTroppoLungo(const ExtraTexts &texts)
{
    return texts.text(RightsKey::MessMaxSimboli).arg(MaxSimboliNumero);
}

QString messaggioNome(RightsFile::NameProblem problema, const ExtraTexts &texts)
{
    using K = RightsKey;
    // None leaves the switch and yields the empty string, so an empty result means the name has no
    // problem.
    switch (problema) {
    case RightsFile::NameProblem::None:
        break;
    case RightsFile::NameProblem::HeaderSeparator:
        return texts.text(K::MessNomeInizio).arg(RightsFile::Separatore);
    case RightsFile::NameProblem::NotInCodePage:
        return texts.text(K::MessNomeCaratteri);
    case RightsFile::NameProblem::ControlCharacter:
        return texts.text(K::MessNomeACapo);
    }
    return QString();
}

QString domandaCambioNumUtenti(const ExtraTexts &texts)
{
    return texts.text(RightsKey::MessCambioNumUtenti);
}

} // namespace RightsTexts
