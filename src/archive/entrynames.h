#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

class ExtraTexts;

// One name of a user entry of a device, held from a day on: until the next
// name of the entry, or for good. An empty name is the built-in one.
struct EntryName {
    QString device;
    int entry = 0;
    int from = 0; // YYYYMMDD in the device's local time, as calls are; 0 from the beginning
    QString name;

    bool operator==(const EntryName &o) const
    {
        return device == o.device && entry == o.entry && from == o.from && name == o.name;
    }
};

namespace EntryNames {

constexpr int MaxEntry = 254; // a user byte of 255 is an empty record
constexpr int MaxName = 1000; // characters

// Whether the archive keeps the days names hold from (an archive of before,
// read as it is, holds one name an entry, from the beginning). Asked without
// a failing statement, as the reads may be inside a snapshot.
bool dated(QSqlDatabase db);

// YYYYMMDD; 0 for an invalid date.
int dayKey(const QDate &day);
// "2025-09-15" for 20250915; "" for the beginning.
QString fromText(int from);

// The names file of "vocardctl archive names": UTF-8, a header line
// "device,user,from,name", then one name a line, fields as CSV quotes them,
// "from" a date (YYYY-MM-DD) or empty for the beginning. A name a spreadsheet
// would take for a formula (or that starts with an apostrophe) is written
// with a leading apostrophe, which reading takes off again.
QByteArray write(const QList<EntryName> &names);

struct ReadError {
    int line = 0; // where the record starts; 1 for the header
    QString why; // in the language of texts
};
// The names of a file, in its order, or the first line that cannot be one
// (a line that is not four fields, a device or a name the archive cannot
// keep, a user out of 0-254, a date that is none, a user and day given twice).
// The names of rows of four fields as the file holds them (no apostrophe),
// checked as a file's lines are; lines: each row's line (else its number from 1).
std::optional<QList<EntryName>> fromRows(const QList<QStringList> &rows, const QList<int> &lines,
    const ExtraTexts &texts, ReadError *error);
// lines: where each name's record starts.
std::optional<QList<EntryName>> read(const QByteArray &bytes, const ExtraTexts &texts,
    ReadError *error, QList<int> *lines = nullptr);

} // namespace EntryNames
