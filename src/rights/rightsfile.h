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

// Why an entry name cannot go into a rights file and be read back as it is.
enum class NameProblem {
    None,
    HeaderSeparator, // it would be read as a header line and shift every list
    NotInCodePage, // a character Windows-1252 cannot hold (it would be saved as "?")
    ControlCharacter, // a line break, a tab or another control character
};
NameProblem checkNome(const QString &nome);

// The lines of the file for the tables as they stand.
QStringList linee(const RightsTables &tabelle);

// Writes the whole file; the old file is replaced only once the new one is
// complete, so a failure leaves it as it was (why in *error).
bool SalvaNumeri(const QString &path, const RightsTables &tabelle, QString *error = nullptr);

// Whether the lines can be a rights file for N users at all: at least one line;
// no control character (tab, stray CR or LF, binary bytes) outside the header
// lines; without a header no more lines than the N + 1 entries; with headers no
// more names than the largest device has entries and no more headers than its
// lists. A register export or dump, or a long text file, fails this.
bool puoEssereFileDiritti(const QStringList &righe, int N);

// Reads the lines of a rights file into the tables: default names first, then
// the names and lists the file holds. Nothing changes and the result is false
// when the lines cannot be a rights file for the tables (puoEssereFileDiritti).
bool CaricaNumeri(const QStringList &righe, RightsTables &tabelle, const Stringhe &oggetto);

// Reads the file and loads it as CaricaNumeri does; false, with the tables
// untouched, when the file cannot be read or is empty.
bool caricaFile(const QString &path, RightsTables &tabelle, const Stringhe &oggetto);

} // namespace RightsFile
