/*
 * Builds the operator's messages by looking up a text in the current language and filling its
 * markers with the caller's values. The functions keep no state, so they can be called in any
 * order. badRights() nests one text in another, and portUnavailable() works on texts its caller
 * has already looked up.
 */
#include "device/devicemessages.h"
#include "rights/rightskeys.h"

#include "base/texthelpers.h"
#include "device/devicekeys.h"
#include "device/devicelink.h"
#include "lang/extratexts.h"

namespace DeviceMessages {

using K = DeviceKey;

QString badRights(const RightsTables::ImageProblem &problem, const QString &name, int riga,
    const ExtraTexts &texts)
{
    using Kind = RightsTables::ImageProblem::Kind;
    // Any list number other than 1 gets the name of the Preselezioni list.
    const int lista = problem.lista;
    const QString list
        = texts.text(lista == 1 ? RightsKey::NomeDiffPrefissi : RightsKey::NomeDiffPreselezioni);
    QString why;
    switch (problem.kind) {
    case Kind::TooLong:
        why = texts.text(K::MessNumeroTroppoLungo);
        break;
    case Kind::NotADialSymbol:
        why = texts.text(K::MessSimboloNonValido);
        break;
    case Kind::ListTooLong:
        // This text has a %1 of its own, filled before the whole reason goes into %6 of the outer
        // text.
        why = texts.text(K::MessElencoTroppoLungo).arg(problem.nibbles);
        break;
    }
    return texts
        .text(K::MessInvioNonEseguito)
        // One pass: a name that holds "%2" must stay as it is.
        .arg(name, QString::number(problem.voce), QString::number(lista), list,
            QString::number(riga), why);
}

QString uploadGivenUp(int seconds, const ExtraTexts &texts)
{
    return texts.text(K::MessInvioInterrotto).arg(seconds);
}

QString clockOutOfRange(int year, const ExtraTexts &texts)
{
    return texts.text(K::MessOrologioFuoriAnni).arg(year);
}

QString portUnavailable(const QString &messErrSer, const QString &portError)
{
    // Only the language file's message is wrapped; the port's reason follows unwrapped on a line
    // of its own, such as "COM0: no such port".
    const QString wrapped = FormattaStringa(messErrSer, 55);
    return portError.isEmpty() ? wrapped : wrapped + QStringLiteral("\r\n") + portError;
}

QString lineFailed(const QString &detail, const ExtraTexts &texts)
{
    return texts.text(K::MessLineaInterrotta).arg(detail);
}

QString operationName(const QString &name, const ExtraTexts &texts)
{
    // The left side is the fixed name that holds the link, the right side the key of its
    // translated text: "scan" leads to NomeOpRicerca.
    const std::pair<const QString &, K> names[] = {
        { OperationName::Upload, K::NomeOpInvio },
        { OperationName::ClockSetting, K::NomeOpOrologio },
        { OperationName::RegisterReset, K::NomeOpAzzera },
        { OperationName::Download, K::NomeOpAcquisizione },
        { OperationName::PortScan, K::NomeOpRicerca },
    };
    for (const auto &[known, key] : names)
        if (name == known)
            return texts.text(key);
    // A name outside the table, an empty one included, comes back unchanged.
    return name;
}

QString errorTitle()
{
    return QStringLiteral("Errore");
}

} // namespace DeviceMessages
