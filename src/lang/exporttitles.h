#pragma once

#include <QStringList>

class Stringhe;

namespace CallExport {

// The column titles, in export order, from the keys UtenteTab .. NumChiamTab:
// the download writes them, an import of old exports recognises them.
QStringList titles(const Stringhe &stringhe);

// The two lines that open an export: the column titles joined by TAB, then an
// empty line. Each is written with its CR LF by the caller.
QStringList headerLines(const QStringList &titles);

} // namespace CallExport
