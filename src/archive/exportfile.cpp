/*
 * Reads a tab-separated export into checked call lines, turns such lines back into records, and
 * compares a line with a record. The reader checks the file's kind and size and hands its bytes to
 * parse, which wants a known title line first and then accepts or refuses the following lines one
 * by one. Building and comparing records rely on the checks made there, above all that the digits
 * are as many as the count and that the date fits its bytes. They share one layout: user, count,
 * day, month, hour, minute, then two digits a byte from byte 6 on.
 */
#include "archive/exportfile.h"
#include "archive/archivekeys.h"

#include "archive/dumpfile.h"
#include "base/activitylog.h"
#include "base/exportpaths.h"
#include "base/textfile.h"
#include "lang/exporttitles.h"
#include "lang/languagefile.h"
#include "lang/stringhe.h"
#include "record/cifredtmf.h"
#include "record/devicedate.h"
#include "record/recordframe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace ExportFile {

namespace {

    using K = ArchiveKey;

    // The nibble an export's symbol came from ("0" is written as 0).
    int nibbleOf(char symbol)
    {
        // Settled before the search, so that '0' is nibble 0 whatever symbols the table holds for
        // the others.
        if (symbol == '0')
            return 0;
        for (int n = 1; n < 16; ++n)
            if (CifreDTMF[n] == symbol)
                return n;
        // Marks a symbol that is no dial digit. The parser refuses a line with one, so recordOf
        // does not get to shift a -1 into a byte.
        return -1;
    }

    // The line without its CR (CR LF or LF ends a line).
    QByteArray lineAt(const QByteArray &bytes, qsizetype from, qsizetype end)
    {
        if (end > from && bytes.at(end - 1) == '\r')
            --end;
        // This is a view into bytes, not a copy, and must not be used after they are gone.
        return QByteArray::fromRawData(bytes.constData() + from, end - from);
    }

    // Titles are compared without regard to case or surrounding spaces, so hasTitles folds the
    // known titles in the same way.
    QStringList titlesOf(const QByteArray &line)
    {
        QStringList fields = Cp1252::decode(line).split(QLatin1Char('\t'));
        for (QString &f : fields)
            f = f.trimmed().toCaseFolded();
        return fields;
    }

    // Writing the number back and comparing refuses spellings toInt would take but the export does
    // not produce: "007" reads as 7, which is written "7", and "-0" comes back as "0".
    std::optional<int> number(const QByteArray &field, int lowest, int highest)
    {
        bool ok = false;
        const int n = field.toInt(&ok);
        // Plain decimal as the export writes it: no sign but minus, no padding.
        if (!ok || field.isEmpty() || field.startsWith('+') || field.contains(' ')
            || QByteArray::number(n) != field || n < lowest || n > highest)
            return std::nullopt;
        return n;
    }

    // What a record's date bytes must stay within for a line's fields.
    bool dayFits(int day, int month)
    {
        // February's length is not known before the year: 28 or 29.
        const int longest = month == 2 ? 29 : int(TabGiorni[size_t(month)]);
        const int shortest = month == 2 ? 28 : longest;
        // The day byte is the month's length - day + 1 and must lie in 0 to 255. With 31 days, day
        // 32 gives 0 and day -223 gives 255, so both still fit while 33 and -224 do not. February
        // passes when either of its lengths fits.
        return longest - day + 1 >= 0 && shortest - day + 1 <= 255;
    }

    // The date bytes count down: 15 September, 10:30, is stored as 30 - 15 + 1 = 16, 13 - 9 = 4,
    // 24 - 10 = 14 and 60 - 30 = 30. The line must have passed the checks in parse. Digit nibbles
    // past the count stay 0.
    QByteArray recordOf(const Line &line, int year)
    {
        QByteArray r(RecordFrame::RecordSize, '\0');
        r[0] = char(line.user);
        r[1] = char(line.count);
        if (line.dated) {
            const int days = GiorniMese(quint8(line.month), qint16(year));
            // The clamp matters in February, where a day may fit only the other length: day 30
            // gives 0 in a leap year, but -1 with 28 days, which is kept as 0.
            r[2] = char(std::clamp(days - line.day + 1, 0, 255));
            r[3] = char(13 - line.month);
            r[4] = char(24 - line.hour);
            r[5] = char(60 - line.minute);
        }
        // An out-of-range month keeps none of its bytes: month 13 stands for it.
        for (int k = 0; k < std::min(line.count, 20); ++k) {
            const int n = nibbleOf(line.digits.at(k));
            char &b = r[6 + k / 2];
            // The even digit goes into the high nibble and the odd one into the low, each leaving
            // the other half as it is.
            b = char(k % 2 == 0 ? (quint8(b) & 0x0F) | (n << 4) : (quint8(b) & 0xF0) | n);
        }
        return r;
    }

    // Whether the digits of a record are those of line, wrapped round as the
    // device reads them past the 20th.
    bool sameDigits(const Line &line, const QByteArray &r)
    {
        // The second test keeps line.digits.at(k) within range in the loop below.
        if (quint8(r.at(1)) != line.count || line.digits.size() != line.count)
            return false;
        for (int k = 0; k < line.count; ++k) {
            // Digit 19 is in byte 15, the last one; digit 20 wraps to (6 + 10) % 16 = 0, the user
            // byte.
            const int byte = quint8(r.at((6 + k / 2) % RecordFrame::RecordSize));
            if (CifreDTMF[k % 2 == 0 ? byte >> 4 : byte & 0x0F] != line.digits.at(k))
                return false;
        }
        return true;
    }

} // namespace

QStringList builtInTitles()
{
    return CallExport::titles(Stringhe());
}

QList<QStringList> knownTitles(const QString &languagesFolder)
{
    QList<QStringList> all { builtInTitles() };
    // QDir takes an empty path for the working directory, so it must not get that far.
    if (languagesFolder.isEmpty())
        return all;
    ActivityLog quiet;
    for (const QString &name : languageFilesIn(languagesFolder)) {
        Stringhe s;
        // A language file that does not load is passed over, and its messages stay in the local
        // log. Titles that two languages share are listed once.
        if (CaricaLingua(s, QDir(languagesFolder).filePath(name), quiet)) {
            const QStringList t = CallExport::titles(s);
            if (!all.contains(t))
                all.append(t);
        }
    }
    return all;
}

bool hasTitles(const QByteArray &bytes, const QList<QStringList> &titles)
{
    // Without a line feed all the bytes are taken as the title line. The number and order of the
    // titles must match as well as their text.
    const qsizetype end = bytes.indexOf('\n');
    const QStringList first = titlesOf(lineAt(bytes, 0, end < 0 ? bytes.size() : end));
    for (const QStringList &t : titles) {
        QStringList folded;
        for (const QString &s : t)
            folded.append(s.trimmed().toCaseFolded());
        if (folded == first)
            return true;
    }
    return false;
}

Contents parse(const QByteArray &bytes, const QList<QStringList> &titles, const ExtraTexts &texts)
{
    Contents c;
    if (!hasTitles(bytes, titles)) {
        c.notAnExport = texts.text(K::MessNonExport);
        return c;
    }
    const auto refuse = [&c](qint64 n, const QString &why) { c.refused.append({ n, why }); };
    // from stands on the line feed before the next line. The loop ends when nothing follows it, so
    // a line feed at the very end does not add a line to the count.
    qsizetype from = bytes.indexOf('\n');
    qint64 n = 1;
    c.lines = 1;
    while (from >= 0 && from + 1 < bytes.size()) {
        ++from;
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        const QByteArray text = lineAt(bytes, from, end);
        from = end < bytes.size() ? end : -1;
        ++n;
        c.lines = n;
        // Blank lines are neither calls nor refusals, but they are counted, so the numbers
        // reported match the file.
        if (text.trimmed().isEmpty())
            continue;
        const QList<QByteArray> f = text.split('\t');
        if (f.size() != 7) {
            refuse(n, texts.text(K::MessRigaCampi).arg(f.size()));
            continue;
        }
        Line line;
        line.number = n;
        const std::optional<int> user = number(f.at(0), 0, DumpFile::MaxUser);
        const std::optional<int> count = number(f.at(1), 0, 255);
        if (!user || !count) {
            refuse(n, texts.text(K::MessRigaUtente));
            continue;
        }
        line.user = *user;
        line.count = *count;
        // A field of fewer than two characters fails the size test that follows, as count + 2 is
        // at least 2.
        const QByteArray quoted = f.at(6);
        line.digits = quoted.mid(1, quoted.size() - 2);
        bool symbols
            = quoted.size() == line.count + 2 && quoted.startsWith('"') && quoted.endsWith('"');
        for (const char s : line.digits)
            symbols = symbols && nibbleOf(s) >= 0;
        if (!symbols) {
            refuse(n, texts.text(K::MessRigaCifre).arg(line.count));
            continue;
        }
        // The four date fields are "---" together or not at all; a mixture is refused below.
        const int undated = int(std::count(f.begin() + 2, f.begin() + 6, QByteArray("---")));
        if (undated != 4) {
            const std::optional<int> month = number(f.at(3), 1, 12);
            // A coarse bound; dayFits makes the exact test once the month is known.
            const std::optional<int> day = number(f.at(2), -300, 300);
            // The limits are what 24 minus a byte can give, -231 to 24, and for the minute 60
            // minus a byte, -195 to 60.
            const std::optional<int> hour = number(f.at(4), 24 - 255, 24);
            const std::optional<int> minute = number(f.at(5), 60 - 255, 60);
            // dayFits must come last: it indexes the month table, and the tests before it make
            // sure that the month is 1 to 12.
            if (undated != 0 || !month || !day || !hour || !minute || !dayFits(*day, *month)) {
                refuse(n, texts.text(K::MessRigaData));
                continue;
            }
            line.dated = true;
            line.day = *day;
            line.month = *month;
            line.hour = *hour;
            line.minute = *minute;
        }
        // Past the 20th digit the device reads the record's first bytes again:
        // only a line those bytes agree with came from a record.
        if (line.count > 20
            && !(
                sameDigits(line, recordOf(line, 2000)) && sameDigits(line, recordOf(line, 2001)))) {
            refuse(n, texts.text(K::MessRigaCifre).arg(line.count));
            continue;
        }
        c.calls.append(line);
    }
    return c;
}

std::optional<Contents> read(
    const QString &path, const QList<QStringList> &titles, QString *error, const ExtraTexts &texts)
{
    const auto refuse = [&](const QString &why) {
        if (error)
            *error = texts.text(K::MessExportNonLetto).arg(QDir::toNativeSeparators(path), why);
        return std::nullopt;
    };
    const QFileInfo info(path);
    // A path that does not exist passes this test and fails at open, which gives the system's own
    // reason.
    if (info.exists() && !info.isFile())
        return refuse(texts.text(K::MessNonFileRegolare));
    if (info.size() > MaxBytes)
        return refuse(texts.text(K::MessDumpTroppoGrande).arg(info.size() >> 20));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    // One byte more than the size is asked for, so a file at the limit that has grown since the
    // check above is caught by the next test.
    const QByteArray bytes = file.read(std::min(file.size(), MaxBytes) + 1);
    if (bytes.size() > MaxBytes)
        return refuse(texts.text(K::MessDumpTroppoGrande).arg(bytes.size() >> 20));
    return parse(bytes, titles, texts);
}

QByteArray records(const QList<Line> &calls, int startYear)
{
    QByteArray out;
    out.reserve(calls.size() * RecordFrame::RecordSize);
    int year = startYear;
    // Zero is below every month, so the first dated call stays in startYear. Undated calls leave
    // it alone: months 11, 12, undated, 1 from 2023 put the last call in 2024.
    int previous = 0;
    for (const Line &line : calls) {
        if (line.dated) {
            if (line.month < previous)
                ++year;
            previous = line.month;
        }
        out += recordOf(line, year);
    }
    return out;
}

bool sameCall(const Line &line, const QByteArray &r)
{
    // The size is tested first, as the bytes read after it need a full record.
    if (r.size() < RecordFrame::RecordSize || quint8(r.at(0)) != line.user || !sameDigits(line, r))
        return false;
    const int month = decodeMonth(quint8(r.at(3)));
    const bool dated = month >= 1 && month <= 12;
    if (dated != line.dated)
        return false;
    if (!dated)
        return true;
    // By the formula in recordOf, a February day byte of 1 is the 29th in 2000 and the 28th in
    // 2001; either is accepted.
    const quint8 dayByte = quint8(r.at(2));
    return month == line.month && decodeHour(quint8(r.at(4))) == line.hour
        && decodeMinute(quint8(r.at(5))) == line.minute
        && (decodeDay(dayByte, quint8(month), 2000) == line.day
            || decodeDay(dayByte, quint8(month), 2001) == line.day);
}

} // namespace ExportFile
