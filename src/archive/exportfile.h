#pragma once

#include "lang/extratexts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The tab-separated export an older download left beside its dump: a line of
// column titles (in whichever language the program spoke), an empty line, then
// one line per call. It carries no check byte and drops what the record holds
// besides the call (empty records, unused digit nibbles, the date bytes of an
// out-of-range month), so a line is turned back into a record that decodes to
// the same call, and compared with a dump by its decoded fields.
namespace ExportFile {

struct Line {
    qint64 number = 0; // in the file, from 1
    int user = 0;
    int count = 0;
    bool dated = false; // false for the "---" fields of an out-of-range month
    int day = 0;
    int month = 0;
    int hour = 0;
    int minute = 0;
    QByteArray digits; // the dial symbols, as many as count
};

struct Refused {
    qint64 number = 0;
    QString why;
};

struct Contents {
    QList<Line> calls;
    QList<Refused> refused; // lines that are no record; the others still count
    qint64 lines = 0;
    // Why the file is no export at all (empty when it is): its first line is
    // no language's column titles.
    QString notAnExport;
};

// Larger than any register's export (ten million lines).
constexpr qint64 MaxBytes = qint64(64) * 10000000;

// The column titles an export may open with: each language file's of folder,
// and the built-in ones.
QList<QStringList> knownTitles(const QString &languagesFolder);
QStringList builtInTitles();

// Whether bytes begin with a line of one of titles.
bool hasTitles(const QByteArray &bytes, const QList<QStringList> &titles);

// Every line of an export read; lines that are no record are refused with
// their number and why.
Contents parse(const QByteArray &bytes, const QList<QStringList> &titles,
    const ExtraTexts &texts = ExtraTexts());

// Nothing when the file cannot be read, is no regular file or is larger than
// MaxBytes; *error says why.
std::optional<Contents> read(const QString &path, const QList<QStringList> &titles,
    QString *error = nullptr, const ExtraTexts &texts = ExtraTexts());

// The records of calls in the order they came, the first call in startYear
// and each month below the previous one's starting the next year (the day of
// February depends on it). 16 bytes a record.
QByteArray records(const QList<Line> &calls, int startYear);

// Whether a record of a dump holds the call of line: the same user, digits,
// month, hour and minute, the same day in a leap year or another (the
// program that wrote the export may have had another year), or both undated.
bool sameCall(const Line &line, const QByteArray &record);

} // namespace ExportFile
