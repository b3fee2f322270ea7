#pragma once

#include <QIODevice>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

#include "archive/accesslog.h"

class CallViewQuery;
struct CallFilter;

// CSV as RFC 4180 has it: fields separated by commas (or the separator a
// language's spreadsheets expect: ";" where the comma is the decimal mark), a
// field quoted when it holds the separator, a double quote, CR or LF (its
// quotes doubled), every row ended by CR LF. UTF-8 with a byte-order mark, so spreadsheet programs
// take the accented letters of names right. A field a spreadsheet would take for a formula (it
// begins with =, +, -, @, a tab or CR: a name in a rights file, a device's name) gets a leading
// apostrophe, so opening the file runs nothing.
class CsvWriter {
public:
    explicit CsvWriter(QIODevice &out, QChar separator = QLatin1Char(','));

    // False once anything could not be written.
    bool writeRow(const QStringList &fields);
    bool ok() const { return m_ok; }

    static QString field(const QString &text, QChar separator = QLatin1Char(','));

    // The separator a language file names (SeparatoreCSV: one character, or
    // "tab"); a comma where it names none that can be.
    static QChar separatorOf(const QString &named);

private:
    QIODevice &m_out;
    QChar m_separator;
    bool m_started = false;
    bool m_ok = true;
};

class ExtraTexts;

namespace CallCsv {

// The columns, in the language of texts (as the category names are): device,
// date and time (ISO 8601, empty where the record holds none), user, name,
// dialled number, category.
QStringList header(const ExtraTexts &texts);

// Why a write failed: the file, or the archive it reads.
struct Failure {
    bool archive = false;
    QString text;
};

// The calls the filter takes, in time order, header first; numbers masked as
// the filter says (the window's rule, also vocardctl's default). The file is
// put in place only when complete. The number of calls written, or nothing
// and why in *failure.
std::optional<qint64> write(QSqlDatabase db, const CallViewQuery &query, const CallFilter &filter,
    const QString &path, const ExtraTexts &texts, Failure *failure = nullptr,
    QChar separator = QLatin1Char(','));

} // namespace CallCsv

namespace AuditCsv {

// The columns, in the language of texts: time (UTC, ISO 8601), user, host,
// program, action, details, the server's login.
QStringList header(const ExtraTexts &texts);
// The access log's lines to a file, put in place only when complete; false
// and why in *error. The program, action and details as the reader reads
// them, in the language of texts (see AccessText).
bool write(const QList<AccessEntry> &lines, const QString &path, const ExtraTexts &texts,
    QString *error = nullptr);

} // namespace AuditCsv
