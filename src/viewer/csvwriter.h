#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <optional>

class CallArchive;
struct CallFilter;

// CSV as RFC 4180 has it: fields separated by commas, a field quoted when it
// holds a comma, a double quote, CR or LF (its quotes doubled), every row ended
// by CR LF. UTF-8 with a byte-order mark, so spreadsheet programs take the
// accented letters of names right. A field a spreadsheet would take for a
// formula (it begins with =, +, -, @, a tab or CR: a name in a rights file, a
// device's name) gets a leading apostrophe, so opening the file runs nothing.
class CsvWriter {
public:
    explicit CsvWriter(QIODevice &out);

    // False once anything could not be written.
    bool writeRow(const QStringList &fields);
    bool ok() const { return m_ok; }

    static QString field(const QString &text);

private:
    QIODevice &m_out;
    bool m_started = false;
    bool m_ok = true;
};

namespace CallCsv {

// The header row and the fields of one call: device, date and time (ISO 8601,
// empty where the record holds none), user, dialled number.
QStringList header();

// Writes the calls the filter takes, header first; the file is put in place
// only when complete. The number of calls written, or nothing with why in
// *error (naming the file or the archive).
std::optional<qint64> exportTo(
    CallArchive &archive, const CallFilter &filter, const QString &path, QString *error);

} // namespace CallCsv
