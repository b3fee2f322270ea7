/*
 * Converts between Windows-1252 bytes and QString, and builds whole-file reading, whole-file
 * replacement and a flushed writer on that conversion. Decoding looks up 0x80-0x9F in one table
 * and encoding searches the same table backwards, so the two stay each other's inverse. TextFile
 * works on the full content in memory, while TextFileWriter keeps its file open between calls and
 * refuses to write until open has succeeded.
 */
#include "textfile.h"

#include "base/outputfile.h"

namespace Cp1252 {

namespace {
    // Windows-1252 differs from Latin-1 only in 0x80-0x9F; the five unassigned
    // codes map to the C1 controls of the same value, so every byte round-trips.
    const char16_t kHigh[32] = {
        0x20AC,
        0x0081,
        0x201A,
        0x0192,
        0x201E,
        0x2026,
        0x2020,
        0x2021,
        0x02C6,
        0x2030,
        0x0160,
        0x2039,
        0x0152,
        0x008D,
        0x017D,
        0x008F,
        0x0090,
        0x2018,
        0x2019,
        0x201C,
        0x201D,
        0x2022,
        0x2013,
        0x2014,
        0x02DC,
        0x2122,
        0x0161,
        0x203A,
        0x0153,
        0x009D,
        0x017E,
        0x0178,
    };
} // namespace

QString decode(const QByteArray &bytes)
{
    QString s(bytes.size(), Qt::Uninitialized);
    QChar *out = s.data();
    for (char ch : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would miss the range test
        // without this cast.
        const auto b = static_cast<unsigned char>(ch);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return s;
}

QByteArray encode(const QString &text)
{
    // An upper bound: a code unit gives at most one byte, and a surrogate pair gives one for two
    // units, hence the truncate at the end.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = in + text.size();
    while (in < end) {
        const char16_t u = *in++;
        // 0x80-0x9F is left to the table, which holds only five of those codes: U+0085, for one,
        // ends as "?".
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            *out++ = char(u);
            continue;
        }
        char b = '?';
        for (int k = 0; k < 32; ++k) {
            if (kHigh[k] == u) {
                b = char(0x80 + k);
                break;
            }
        }
        // A character beyond the 16-bit range is one "?", not one per half.
        if (QChar::isHighSurrogate(u) && in < end && QChar::isLowSurrogate(*in))
            ++in;
        *out++ = b;
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

} // namespace Cp1252

namespace TextFile {

std::optional<QStringList> readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) // binary: CR LF handled below
        return std::nullopt;
    const QByteArray all = f.readAll();
    // readAll returns what it got before a failure, so only the error state tells a short read
    // from a whole one.
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringList lines;
    qsizetype start = 0;
    while (start < all.size()) {
        // "a\r\nb" gives "a", moves start to 3 and takes the tail "b"; "a\r\n" leaves start at the
        // size, 3, and ends the loop.
        const qsizetype end = all.indexOf("\r\n", start);
        if (end < 0) {
            lines.append(Cp1252::decode(all.mid(start)));
            break;
        }
        lines.append(Cp1252::decode(all.mid(start, end - start)));
        start = end + 2;
    }
    return lines;
}

bool writeLinesAtomic(const QString &path, const QStringList &lines, QString *error)
{
    OutputFile f(path);
    QByteArray data;
    for (const QString &line : lines) {
        data += Cp1252::encode(line);
        data += "\r\n";
    }
    // Stops at the first step that fails, so data that was not fully written is never committed.
    if (f.open() && f.write(data) && f.commit())
        return true;
    if (error)
        *error = f.errorString();
    return false;
}

} // namespace TextFile

bool TextFileWriter::open(const QString &path)
{
    close();
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool TextFileWriter::writeText(const QString &text)
{
    if (!m_file.isOpen())
        return false;
    const QByteArray data = Cp1252::encode(text);
    return m_file.write(data) == data.size() && m_file.flush();
}

bool TextFileWriter::writeLine(const QString &line)
{
    if (!m_file.isOpen())
        return false;
    const QByteArray data = Cp1252::encode(line) + "\r\n";
    return m_file.write(data) == data.size() && m_file.flush();
}

void TextFileWriter::close()
{
    if (m_file.isOpen())
        m_file.close();
}
