#include "register/exportwriter.h"

#include "lang/stringhe.h"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace {

// Index of the "." of a ".xxx" extension of the file name itself, or -1.
qsizetype extensionDot(const QString &path)
{
    const qsizetype nameStart
        = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))) + 1;
    const qsizetype dot = path.size() - 4;
    return dot >= nameStart && path.at(dot) == QLatin1Char('.') ? dot : -1;
}

// Puts from in place of to in one step, replacing it.
bool replaceFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
        std::filesystem::path(to.toStdU16String()), error);
    return !error;
}

} // namespace

namespace CallExport {

QStringList titles(const Stringhe &s)
{
    return { s.UtenteTab(), s.CifreTab(), s.GiornoTab(), s.MeseTab(), s.OraTab(), s.MinutiTab(),
        s.NumChiamTab() };
}

QStringList headerLines(const QStringList &titles)
{
    return { titles.join(QLatin1Char('\t')), QString() };
}

QString dumpPathFor(const QString &exportPath)
{
    // Only a ".xxx" extension of the file name itself is replaced: cutting four
    // characters off a name without one would put the dump in another folder or
    // over another file.
    const qsizetype dot = extensionDot(exportPath);
    QString dump = dot >= 0 ? exportPath.left(dot) + QStringLiteral(".bin")
                            : exportPath + QStringLiteral(".bin");
    // An export named ".bin" must not be opened a second time as its own dump.
    if (dump.compare(exportPath, Qt::CaseInsensitive) == 0)
        dump = exportPath + QStringLiteral(".bin");
    return dump;
}

QString partialPathFor(const QString &path)
{
    const qsizetype dot = extensionDot(path);
    return dot >= 0 ? path.left(dot) + QStringLiteral(".partial") + path.mid(dot)
                    : path + QStringLiteral(".partial");
}

} // namespace CallExport

bool ExportWriter::begin(const QString &exportPath, const QStringList &titles)
{
    close();
    m_exportPath = exportPath;
    m_dumpPath = CallExport::dumpPathFor(exportPath);
    m_failedPath.clear();
    m_records = 0;
    // A folder in the way of a chosen name would only show at the end.
    for (const QString &target : { m_dumpPath, m_exportPath }) {
        if (QFileInfo(target).isDir()) {
            m_failedPath = target;
            return false;
        }
    }
    // The dump comes first, as the export names it.
    m_dump.setFileName(partialDumpPath());
    if (!m_dump.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_failedPath = partialDumpPath();
        return false;
    }
    bool written = m_export.open(partialExportPath());
    for (const QString &line : CallExport::headerLines(titles))
        written = written && m_export.writeLine(line);
    if (!written) {
        m_failedPath = partialExportPath();
        abandon();
        return false;
    }
    return true;
}

bool ExportWriter::writeRecord(const QByteArray &frame, const QString *line)
{
    if (m_dump.write(frame) != frame.size() || !m_dump.flush()) {
        m_failedPath = partialDumpPath();
        return false;
    }
    ++m_records;
    if (line && !m_export.writeLine(*line)) {
        m_failedPath = partialExportPath();
        return false;
    }
    return true;
}

bool ExportWriter::commit()
{
    close();
    if (!replaceFile(partialDumpPath(), m_dumpPath)) {
        m_failedPath = m_dumpPath;
        return false;
    }
    if (!replaceFile(partialExportPath(), m_exportPath)) {
        m_failedPath = m_exportPath;
        return false;
    }
    return true;
}

bool ExportWriter::rewriteExport(const QStringList &titles, const QStringList &lines)
{
    m_export.close();
    if (!TextFile::writeLinesAtomic(partialExportPath(), CallExport::headerLines(titles) + lines)) {
        m_failedPath = partialExportPath();
        return false;
    }
    return true;
}

void ExportWriter::abandon()
{
    close();
    if (m_records > 0 || m_exportPath.isEmpty())
        return;
    QFile::remove(partialDumpPath());
    QFile::remove(partialExportPath());
}

void ExportWriter::close()
{
    if (m_dump.isOpen())
        m_dump.close();
    m_export.close();
}
