#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Call records for the simulated register, 16 bytes each as the device keeps them:
// user, digit count, day, month, hour and minute counted down, then the dialled
// digits two to a byte, the earlier one in the high nibble.
namespace CallRecords {

// Largest register the 24-bit end address can describe behind the images.
int maxRecords(int users);

// count plausible calls, oldest first: users 1 to users - 1, 3 to 15 digits,
// office hours, times moving forward from start over about four months, so that
// a start in November crosses a year change. The same seed gives the same records.
QList<QByteArray> generate(int count, int users, const QDate &start, quint32 seed = 1);

// One record from its parts; digits are dial-symbol codes 0 to 15.
QByteArray make(quint8 user, const QDateTime &when, const QList<quint8> &digits);

// Records from text lines of 32 hexadecimal digits each (blanks between them are
// allowed). Empty lines and lines starting with "#" are skipped. On a bad line
// the result is empty and error names the line.
std::optional<QList<QByteArray>> parse(const QStringList &lines, QString *error);

// Reads a records file (lines ended by CR LF, or by LF alone).
std::optional<QList<QByteArray>> readFile(const QString &path, QString *error);

} // namespace CallRecords
