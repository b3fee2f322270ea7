#include "viewer/csvwriter.h"

#include "archive/callarchive.h"

#include "base/outputfile.h"

#include <QDir>

CsvWriter::CsvWriter(QIODevice &out)
    : m_out(out)
{
}

QString CsvWriter::field(const QString &text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    static const QString formula = QStringLiteral("=+-@\t\r");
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
    if (!m_started) {
        bytes = QByteArray("\xEF\xBB\xBF");
        m_started = true;
    }
    QStringList out;
    out.reserve(fields.size());
    for (const QString &f : fields)
        out << field(f);
    bytes += out.join(QLatin1Char(',')).toUtf8() + "\r\n";
    if (m_ok && m_out.write(bytes) != bytes.size())
        m_ok = false;
    return m_ok;
}

namespace CallCsv {

QStringList header()
{
    return { QStringLiteral("Device"), QStringLiteral("Date"), QStringLiteral("Time"),
        QStringLiteral("User"), QStringLiteral("Number") };
}

std::optional<qint64> exportTo(
    CallArchive &archive, const CallFilter &filter, const QString &path, QString *error)
{
    const QString name = QDir::toNativeSeparators(path);
    const auto cannotWrite = [&](const OutputFile &file) {
        if (error)
            *error = QStringLiteral("The file %1 cannot be written (%2)")
                         .arg(name, file.errorString());
        return std::nullopt;
    };
    OutputFile file(path);
    if (!file.open())
        return cannotWrite(file);
    CsvWriter csv(file.device());
    csv.writeRow(header());
    qint64 n = 0;
    const bool read = archive.forEachCall(filter, [&](const ArchivedCall &c) {
        const bool dated = c.calledAt.isValid();
        csv.writeRow({ c.device, dated ? c.calledAt.date().toString(Qt::ISODate) : QString(),
            dated ? c.calledAt.time().toString(QStringLiteral("HH:mm")) : QString(),
            QString::number(c.user), c.digits });
        ++n;
        return csv.ok();
    });
    if (!read) {
        file.abandon();
        if (error)
            *error = archive.lastError().message;
        return std::nullopt;
    }
    // A row that could not be written fails the commit with its reason.
    if (!file.commit())
        return cannotWrite(file);
    return n;
}

} // namespace CallCsv
