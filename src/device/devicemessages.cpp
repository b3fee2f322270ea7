#include "device/devicemessages.h"

#include "base/texthelpers.h"

namespace DeviceMessages {

QString badRights(const RightsTables::ImageProblem &problem, const QString &name, int riga)
{
    using Kind = RightsTables::ImageProblem::Kind;
    const int voce = problem.voce;
    const int lista = problem.lista;
    const QString it = lista == 1 ? QStringLiteral("prefissi") : QStringLiteral("preselezioni");
    const QString en
        = lista == 1 ? QStringLiteral("prefixes") : QStringLiteral("preselection codes");
    QString whyIt;
    QString whyEn;
    switch (problem.kind) {
    case Kind::TooLong:
        whyIt = QStringLiteral("il numero ha più di 15 simboli.");
        whyEn = QStringLiteral("the number has more than 15 symbols.");
        break;
    case Kind::NotADialSymbol:
        whyIt = QStringLiteral("il numero contiene un carattere diverso da 0-9, *, #, A, B, C.");
        whyEn = QStringLiteral("the number holds a character other than 0-9, *, #, A, B, C.");
        break;
    case Kind::ListTooLong:
        whyIt = QStringLiteral("l'elenco richiede %1 cifre, ne entrano al massimo 512.")
                    .arg(problem.nibbles);
        whyEn = QStringLiteral("the list needs %1 digits, at most 512 fit.").arg(problem.nibbles);
        break;
    }
    return QStringLiteral("Invio non eseguito: voce \"%1\" (%2), elenco %3 (%4), riga %5: %6\r\n"
                          "Upload not started: entry \"%1\" (%2), list %3 (%7), row %5: %8")
        // One pass: a name that holds "%2" must stay as it is.
        .arg(name, QString::number(voce), QString::number(lista), it, QString::number(riga), whyIt,
            en, whyEn);
}

QString uploadGivenUp(int seconds)
{
    return QStringLiteral("Invio interrotto: il dispositivo non accetta dati da %1 secondi.\r\n"
                          "Upload stopped: the device has taken no data for %1 seconds.")
        .arg(seconds);
}

QString clockOutOfRange(int year)
{
    return QStringLiteral("L'orologio del PC segna l'anno %1: il dispositivo accetta solo gli "
                          "anni dal 1980 al 2235. Orario non inviato.\r\n"
                          "The PC clock reads the year %1: the device takes only the years 1980 "
                          "to 2235. The clock was not set.")
        .arg(year);
}

QString portUnavailable(const QString &messErrSer, const QString &portError)
{
    const QString wrapped = FormattaStringa(messErrSer, 55);
    return portError.isEmpty() ? wrapped : wrapped + QStringLiteral("\r\n") + portError;
}

QString lineFailed(const QString &detail)
{
    return QStringLiteral("La linea seriale si è interrotta (%1).\r\n"
                          "The serial line failed (%2).")
        .arg(detail, detail);
}

QString errorTitle()
{
    return QStringLiteral("Errore");
}

} // namespace DeviceMessages
