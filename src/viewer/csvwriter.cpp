/*
 * Builds CSV text from lists of strings and uses it to export calls from the archive and entries
 * of the access log. Both exports open an output file, send a header and then the rows through one
 * writer, and commit at the end. The writer remembers its first failed write, so the exports need
 * not check each row's result. Cell order in the row lists has to match the header functions,
 * since nothing ties the two together by name.
 */
#include "viewer/csvwriter.h"

#include "archive/archivedialect.h"
#include "archive/archivekeys.h"
#include "archive/archivetransaction.h"
#include "archive/packedcalltime.h"
#include "base/outputfile.h"
#include "lang/extratexts.h"
#include "viewer/callview.h"
#include "viewer/viewerkeys.h"

CsvWriter::CsvWriter(QIODevice &out, QChar separator)
    : m_out(out)
    , m_separator(separator)
{
}

QChar CsvWriter::separatorOf(const QString &named)
{
    // Trimming would eat a literal tab, hence the word for it. So " ; " gives ";", while "::" or
    // an empty text falls through to the comma.
    const QString s = named.trimmed();
    if (s.compare(QLatin1String("tab"), Qt::CaseInsensitive) == 0)
        return QLatin1Char('\t');
    // Not one that a field's quoting or a number could take for its own.
    if (s.size() == 1 && !s.front().isLetterOrNumber() && s.front() != QLatin1Char('"')
        && s.front() != QLatin1Char('\r') && s.front() != QLatin1Char('\n'))
        return s.front();
    return QLatin1Char(',');
}

QString CsvWriter::field(const QString &text, QChar separator)
{
    // The separator counts as special, so "a;b" is quoted when the separator is ";" and left bare
    // when it is ",".
    const QString special = QStringLiteral("\"\r\n") + separator;
    static const QString formula = QStringLiteral("=+-@\t\r");
    // The apostrophe goes in before quoting, so it ends up inside the quotes: =A1,B1 becomes
    // "'=A1,B1" with a comma separator.
    const QString safe
        = !text.isEmpty() && formula.contains(text.front()) ? QLatin1Char('\'') + text : text;
    bool quote = false;
    for (const QChar c : safe)
        if (special.contains(c)) {
            quote = true;
            break;
        }
    if (!quote)
        return safe;
    QString quoted = safe;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool CsvWriter::writeRow(const QStringList &fields)
{
    QByteArray bytes;
    // The byte-order mark travels in the same write as the first row, so a writer must start at
    // the head of its file.
    if (!m_started) {
        bytes = QByteArray("\xEF\xBB\xBF");
        m_started = true;
    }
    QStringList out;
    out.reserve(fields.size());
    for (const QString &f : fields)
        out << field(f, m_separator);
    bytes += out.join(m_separator).toUtf8() + "\r\n";
    // A short write counts as a failure. Once m_ok is false the test stops there, so no later row
    // lands after a broken one.
    if (m_ok && m_out.write(bytes) != bytes.size())
        m_ok = false;
    return m_ok;
}

namespace CallCsv {

QStringList header(const ExtraTexts &texts)
{
    using K = ViewerKey;
    return { texts.text(ArchiveKey::ColDispositivo), texts.text(K::ColCsvData),
        texts.text(K::ColCsvOra), texts.text(K::ColUtente), texts.text(K::ColNome),
        texts.text(K::ColCsvNumero), texts.text(K::ColCategoria) };
}

std::optional<qint64> write(QSqlDatabase db, const CallViewQuery &query, const CallFilter &filter,
    const QString &path, const ExtraTexts &texts, Failure *failure, QChar separator)
{
    // Fills in the reason when the caller wants one, and returns the empty result, so each failing
    // path is a single return.
    const auto failed = [&](bool archive, const QString &text) {
        if (failure)
            *failure = { archive, text };
        return std::nullopt;
    };
    OutputFile file(path);
    if (!file.open())
        return failed(false, file.errorString());
    CsvWriter csv(file.device(), separator);
    csv.writeRow(header(texts));
    qint64 n = 0;
    const EntryNameBook &names = query.names();
    // Declared before the read and alive until the function returns, so its scope covers the whole
    // row loop.
    const ReadSnapshot snapshot(db);
    QString error;
    const bool read = forEachRow(db, query, filter, &error,
        [&](qint64 at, const QString &device, int user, const QString &digits, int hidden,
            int category) {
            const PackedCallTime when(at);
            // A time of zero or below leaves both the date and the clock cell empty, but the row
            // is still written and counted.
            csv.writeRow({ device, at > 0 ? when.dateText() : QString(),
                at > 0 ? when.clockText() : QString(), QString::number(user),
                names.name(device, user, at),
                maskedNumber(digits, filter.fullNumbers, query.maskDigits(), hidden),
                query.categoryOfRow(digits, hidden, category) });
            ++n;
            return csv.ok();
        });
    // A failed read drops the file even if rows were already written to it, and is reported as the
    // archive's failure.
    if (!read) {
        file.abandon();
        return failed(true, error);
    }
    // A row that could not be written fails the commit with its reason.
    if (!file.commit())
        return failed(false, file.errorString());
    return n;
}

} // namespace CallCsv

QStringList AuditCsv::header(const ExtraTexts &texts)
{
    using K = ViewerKey;
    return { texts.text(K::ColRegOraUtc), texts.text(K::ColRegUtente),
        texts.text(K::ColRegComputer), texts.text(K::ColProgramma), texts.text(K::ColAzione),
        texts.text(K::ColDettagli), texts.text(K::ColRegLogin) };
}

bool AuditCsv::write(
    const QList<AccessEntry> &lines, const QString &path, const ExtraTexts &texts, QString *error)
{
    OutputFile file(path);
    if (file.open()) {
        CsvWriter csv(file.device());
        csv.writeRow(header(texts));
        // Results of writeRow are ignored here; a failure to open and a failure to commit both end
        // at the error text below.
        for (const AccessEntry &e : lines)
            csv.writeRow(
                { e.at.toUTC().toString(Qt::ISODate), e.user, e.host, AccessText::program(e, texts),
                    AccessText::action(e, texts), AccessText::details(e, texts), e.login });
        if (file.commit())
            return true;
    }
    if (error)
        *error = file.errorString();
    return false;
}
