#pragma once

#include <QString>

namespace CallExport {

// The raw dump beside the export: the export path with its ".xxx" extension
// replaced by ".bin" (C:\Dati\chiamate.txt gives C:\Dati\chiamate.bin).
QString dumpPathFor(const QString &exportPath);

// Where a download keeps its file while it runs, and what it leaves when it
// does not complete: ".partial" before the ".xxx" extension (calls.txt gives
// calls.partial.txt), or after the name when it has none.
QString partialPathFor(const QString &path);

} // namespace CallExport
