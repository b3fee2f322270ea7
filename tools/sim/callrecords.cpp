/*
 * Builds and reads 16-byte call records, either invented from a seeded random generator or taken
 * from a text file. generate() draws the time, user and digits of a call and hands them to make(),
 * which packs the bytes. readFile() breaks the text into lines and hands them to parse(), which is
 * all or nothing: one bad line discards the records before it. No state is kept between calls.
 */
#include "callrecords.h"

#include "base/textfile.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace CallRecords {

int maxRecords(int users)
{
    // The images take 512 bytes for each of users + 1 entries, so 8 users leave (16777215 - 4608)
    // / 16 = 1048287 whole records.
    return (0xFFFFFF - 512 * (users + 1)) / 16;
}

QByteArray make(quint8 user, const QDateTime &when, const QList<quint8> &digits)
{
    const QDate d = when.date();
    const QTime t = when.time();
    QByteArray r(16, '\0');
    r[0] = char(user);
    r[1] = char(digits.size());
    // Counting down makes the last day, month, hour and minute 1, so a valid time gives no 0 here:
    // 5 November 14:30 becomes 26, 2, 10 and 30.
    r[2] = char(d.daysInMonth() - d.day() + 1);
    r[3] = char(13 - d.month());
    r[4] = char(24 - t.hour());
    r[5] = char(60 - t.minute());
    // The digits 3, 10, 5 become 0x3A 0x50; an unused low nibble stays 0.
    for (int k = 0; k < digits.size() && k < 20; ++k) {
        const int i = 6 + k / 2;
        const quint8 nibble = digits.at(k) & 15;
        r[i] = char(quint8(r.at(i)) | (k % 2 == 0 ? nibble << 4 : nibble));
    }
    return r;
}

QList<QByteArray> generate(int count, int users, const QDate &start, quint32 seed)
{
    // All draws share this generator, so adding or reordering one changes the later records for a
    // given seed.
    QRandomGenerator rng(seed);
    QList<QByteArray> records;
    records.reserve(count);
    // About four months in all, whatever the count, with at least a minute between calls.
    const qint64 spanSecs = 120LL * 24 * 3600;
    const qint64 step = std::max<qint64>(60, spanSecs / std::max(count, 1));
    QDateTime when(start, QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        // For 1000 calls step is 10368 and the gap runs from 60 to 20735 seconds; as step is at
        // least 60, the bound cannot drop to 0.
        when = when.addSecs(60 + qint64(rng.bounded(quint32(2 * step - 60))));
        // Calls in office hours; moving forward only, so the order stays.
        if (when.time().hour() < 7)
            when.setTime(QTime(7, int(rng.bounded(60))));
        else if (when.time().hour() >= 21)
            when = QDateTime(when.date().addDays(1), QTime(7, int(rng.bounded(60))), Qt::UTC);
        const quint8 user = quint8(1 + rng.bounded(users - 1));
        const int length = 3 + int(rng.bounded(13));
        QList<quint8> digits;
        // Numbers start as Italian ones do: 0 for a landline, 3 for a mobile.
        digits.append(rng.bounded(2) == 0 ? 10 : 3);
        for (int k = 1; k < length; ++k) {
            const quint8 d = quint8(rng.bounded(10));
            digits.append(d == 0 ? 10 : d); // the device stores the digit 0 as 10
        }
        records.append(make(user, when, digits));
    }
    return records;
}

std::optional<QList<QByteArray>> parse(const QStringList &lines, QString *error)
{
    static const QRegularExpression hex32(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    QList<QByteArray> records;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        line.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (!hex32.match(line).hasMatch()) {
            if (error)
                *error = QStringLiteral("line %1: not 32 hexadecimal digits: %2")
                             .arg(i + 1)
                             .arg(lines.at(i));
            return std::nullopt;
        }
        records.append(QByteArray::fromHex(line.toLatin1()));
    }
    return records;
}

std::optional<QList<QByteArray>> readFile(const QString &path, QString *error)
{
    const auto raw = TextFile::readLines(path);
    if (!raw) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    // A file written on Linux has LF line ends; take those as well.
    QStringList lines;
    for (const QString &l : *raw)
        lines += l.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return parse(lines, error);
}

} // namespace CallRecords
