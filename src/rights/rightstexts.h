#pragma once

#include "rightsfile.h"

#include <QByteArray>
#include <QString>

class RightsTables;
class Stringhe;

// The texts the rights editor shows, built from the tables and the language.
class ExtraTexts;

namespace RightsTexts {

// "Orvessa - Software controllo Vocard v2.0  (N <Utenti>)"
QString titoloFinestra(quint8 N, const QString &utenti);

// "(i) name", the text of entry i in the entry list.
QString voceLista(int voce, const QString &nome);

// What the selected entry is for, wrapped for the description box.
QString descrizione(const RightsTables &tabelle, int voce, const Stringhe &oggetto);

// Prompt of the number input box for row Riga of the column headed Cosa.
QString promptNumero(
    const QString &Cosa, qint16 Riga, const QString &nomeVoce, const Stringhe &oggetto);

// Prompt of the rename input box for entry voce.
QString promptRinomina(int voce, const QString &nomeVoce, const Stringhe &oggetto);

// The image as 32 lines of 16 hexadecimal bytes, each followed by a blank.
QString vistaEsadecimale(const QByteArray &immagine);

// Short refusal of a number the device cannot store.
QString messaggioTroppoLungo(const ExtraTexts &texts);

// Why a name was refused (NameProblem of the rights file).
QString messaggioNome(RightsFile::NameProblem problema, const ExtraTexts &texts);

// The question before a change of the number of users drops unsaved rights.
QString domandaCambioNumUtenti(const ExtraTexts &texts);

} // namespace RightsTexts
