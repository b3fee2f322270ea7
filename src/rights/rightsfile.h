#pragma once

#include <QString>
#include <QStringList>

class RightsTables;
class Stringhe;

// Rights files (.tel): the names of entries 0..N, then for the entries in the
// order 0, N, 1, 2, ..., N-1 a header line and the numbers of list 1, a header
// line and the numbers of list 2. Lists are told apart by their position only,
// so a file written for one number of users loads under another.
namespace RightsFile {

inline const QString Separatore = QStringLiteral("******-------");

bool isHeader(const QString &line);

// The lines of the file for the tables as they stand.
QStringList linee(const RightsTables &tabelle);

// Writes the whole file; the old file is replaced only once the new one is
// complete, so a failure leaves it as it was.
bool SalvaNumeri(const QString &path, const RightsTables &tabelle);

// Reads the lines of a rights file into the tables: default names first, then
// the names and lists the file holds. Nothing changes and the result is false
// when there is no line at all.
bool CaricaNumeri(const QStringList &righe, RightsTables &tabelle, const Stringhe &oggetto);

// Reads the file and loads it as CaricaNumeri does; false, with the tables
// untouched, when the file cannot be read or is empty.
bool caricaFile(const QString &path, RightsTables &tabelle, const Stringhe &oggetto);

} // namespace RightsFile
