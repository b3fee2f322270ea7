/*
 * Converts entry names between a CSV file and checked EntryName values, and tells whether an
 * archive keeps the days names hold from. Reading decodes the bytes, splits them into records with
 * nextRecord, checks the header and takes off the protecting apostrophe; fromRows then checks the
 * rows, and can also be called directly with rows from elsewhere. Writing goes the other way
 * through field and fromText. Both directions hold a day as the integer YYYYMMDD, with 0 for the
 * beginning. The first bad record ends a read with its line and reason, and no partial list comes
 * back.
 */
#include "archive/entrynames.h"
#include "archive/archivekeys.h"

#include "archive/archivelimits.h"
#include "archive/archiveschema.h"
#include "lang/extratexts.h"

#include <QDate>
#include <QSet>
#include <QSqlQuery>
#include <QStringConverter>
#include <QStringList>

namespace {

using K = ArchiveKey;

const char *const kHeader[] = { "device", "user", "from", "name" };

// A leading apostrophe counts too: such a name is written with a second one, and as reading takes
// off exactly one, 'abc goes out as ''abc and comes back as 'abc.
bool formulaLike(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-')
        || c == QLatin1Char('@') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
        || c == QLatin1Char('\'');
}

QString field(const QString &text)
{
    // The apostrophe goes on before the quoting is decided, so it ends up inside the quotes: =A,B
    // is written as "'=A,B".
    const QString t = formulaLike(text) ? QLatin1Char('\'') + text : text;
    if (!t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('"'))
        && !t.contains(QLatin1Char('\n')) && !t.contains(QLatin1Char('\r')))
        return t;
    return QLatin1Char('"') + QString(t).replace(QLatin1Char('"'), QStringLiteral("\"\""))
        + QLatin1Char('"');
}

// Tab, CR and LF are among these, so a name that nextRecord accepted across a line break inside
// quotes is still refused by fromRows.
bool hasControl(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// One record of CSV from pos: its fields, pos after its line end, and the
// physical lines it took. False for a quote left open or text after a
// closing quote.
bool nextRecord(const QString &text, int &pos, QStringList &fields, int &lines)
{
    fields.clear();
    lines = 1;
    QString current;
    bool quoted = false; // inside quotes
    bool wasQuoted = false; // this field was quoted and closed
    const int n = int(text.size());
    while (pos < n) {
        const QChar c = text.at(pos++);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes in a row inside a quoted field stand for one, so "a""b" gives a"b; a
                // single one closes the field.
                if (pos < n && text.at(pos) == QLatin1Char('"')) {
                    current += c;
                    ++pos;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++lines;
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            fields << current;
            current.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR LF is one line end. Were the LF left behind, it would be read as an empty record
            // and push the line numbers of later errors one too far.
            if (c == QLatin1Char('\r') && pos < n && text.at(pos) == QLatin1Char('\n'))
                ++pos;
            fields << current;
            return true;
        } else if (c == QLatin1Char('"') && current.isEmpty() && !wasQuoted) {
            // A quote opens a quoted field at the field's start; further on, as in ab"c, it is an
            // ordinary character.
            quoted = true;
        } else if (wasQuoted) {
            return false;
        } else {
            current += c;
        }
    }
    if (quoted)
        return false;
    // The last record needs no line end. The caller stops once pos reaches the end, so a file that
    // does end with one gets no extra record here.
    fields << current;
    return true;
}

// Zero and nothing mean different things here: empty text is a valid "from the beginning" (0),
// while nothing is a refusal, as for 2025-02-30 or 2025-9-5.
std::optional<int> dayOf(const QString &text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() != 10)
        return std::nullopt;
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Calls are from 1970 on; a name from before is one from the beginning.
    if (!d.isValid() || d.year() < 1970)
        return std::nullopt;
    return EntryNames::dayKey(d);
}

} // namespace

bool EntryNames::dated(QSqlDatabase db)
{
    QSqlQuery q(db);
    // MAX over an empty table still gives one row, holding NULL, which toInt turns into 0. A query
    // that fails counts as not dated.
    return q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) && q.next()
        && q.value(0).toInt() >= ArchiveSchema::datedNamesVersion;
}

// Year, month and day sit in their own decimal places, so comparing two keys as integers compares
// the days, and 0 comes before them: 15 September 2025 is 20250000 + 900 + 15 = 20250915.
int EntryNames::dayKey(const QDate &day)
{
    return day.isValid() ? day.year() * 10000 + day.month() * 100 + day.day() : 0;
}

QString EntryNames::fromText(int from)
{
    if (from <= 0)
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(from / 10000, 4, 10, QLatin1Char('0'))
        .arg(from / 100 % 100, 2, 10, QLatin1Char('0'))
        .arg(from % 100, 2, 10, QLatin1Char('0'));
}

// The names are written in the order given and without the checks fromRows makes. The text is
// UTF-8 with no byte order mark.
QByteArray EntryNames::write(const QList<EntryName> &names)
{
    QStringList header;
    for (const char *h : kHeader)
        header << QLatin1String(h);
    QString out = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const EntryName &n : names)
        out += QStringList { field(n.device), QString::number(n.entry), fromText(n.from),
            field(n.name) }
                   .join(QLatin1Char(','))
            + QStringLiteral("\r\n");
    return out.toUtf8();
}

std::optional<QList<EntryName>> EntryNames::fromRows(const QList<QStringList> &rows,
    const QList<int> &lines, const ExtraTexts &texts, ReadError *error)
{
    QList<EntryName> out;
    QSet<QString> seen; // device, user and day
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &fields = rows.at(i);
        // Falls back to the row's own number from 1 where lines is shorter than rows.
        const int at = lines.value(i, i + 1);
        const auto failed = [&](const QString &why) -> std::optional<QList<EntryName>> {
            if (error)
                *error = { at, why };
            return std::nullopt;
        };
        if (fields.size() != 4)
            return failed(texts.text(K::MessNomiCampi));
        EntryName n;
        n.device = fields.at(0);
        if (const std::optional<QString> why = ArchiveLimits::checkDevice(n.device, texts))
            return failed(*why);
        bool ok = false;
        // Spaces around the user and the date are forgiven; the device and the name are taken
        // exactly as they stand.
        n.entry = fields.at(1).trimmed().toInt(&ok);
        if (!ok || n.entry < 0 || n.entry > MaxEntry)
            return failed(texts.text(K::MessNomiUtente).arg(MaxEntry));
        const std::optional<int> from = dayOf(fields.at(2).trimmed());
        if (!from)
            return failed(texts.text(K::MessNomiData));
        n.from = *from;
        n.name = fields.at(3);
        if (n.name.size() > MaxName || hasControl(n.name))
            return failed(texts.text(K::MessNomiNome).arg(MaxName));
        // The two numbers come first, each ended by a space, so whatever the device name contains,
        // two different combinations cannot give the same key. The parsed values are used, so " 3"
        // and "3" are the same user.
        const QString key = QStringLiteral("%1 %2 ").arg(n.entry).arg(n.from) + n.device;
        if (seen.contains(key))
            return failed(texts.text(K::MessNomiDoppio));
        seen.insert(key);
        out << n;
    }
    return out;
}

std::optional<QList<EntryName>> EntryNames::read(
    const QByteArray &bytes, const ExtraTexts &texts, ReadError *error, QList<int> *lines)
{
    // Cleared first and filled only on success, so after a failure the caller finds no line
    // numbers from an earlier read.
    if (lines)
        lines->clear();
    const auto failed = [error](int line, const QString &why) -> std::optional<QList<EntryName>> {
        if (error)
            *error = { line, why };
        return std::nullopt;
    };
    // Stateless takes the bytes as the whole text: a sequence cut off at the end is an error
    // instead of being held back for a next call.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError() || text.contains(QChar(0)))
        return failed(1, texts.text(K::MessNomiNonTesto));
    // A byte order mark left in place would become part of the first title, which would then not
    // match "device".
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);

    QList<QStringList> rows;
    QList<int> starts;
    int pos = 0;
    int line = 1;
    bool header = true;
    QStringList fields;
    while (pos < text.size()) {
        const int at = line;
        int taken = 1;
        if (!nextRecord(text, pos, fields, taken))
            return failed(at, texts.text(K::MessNomiCampi));
        line += taken;
        if (fields.size() == 1 && fields.at(0).trimmed().isEmpty())
            continue; // an empty line
        if (fields.size() != 4)
            return failed(at, texts.text(K::MessNomiCampi));
        if (header) {
            for (int i = 0; i < 4; ++i)
                if (fields.at(i).trimmed().compare(QLatin1String(kHeader[i]), Qt::CaseInsensitive)
                    != 0)
                    return failed(at, texts.text(K::MessNomiIntestazione));
            header = false;
            continue;
        }
        // The apostrophe a formula-like text was written with.
        for (const int f : { 0, 3 })
            if (fields.at(f).startsWith(QLatin1Char('\'')))
                fields[f].remove(0, 1);
        rows << fields;
        starts << at;
    }
    // Reached without a header when the file is empty or holds nothing but empty lines.
    if (header)
        return failed(1, texts.text(K::MessNomiIntestazione));
    std::optional<QList<EntryName>> out = fromRows(rows, starts, texts, error);
    if (out && lines)
        *lines = starts;
    return out;
}
