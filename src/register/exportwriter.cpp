#include "register/exportwriter.h"

#include "lang/stringhe.h"

#include <QFileInfo>

bool ExportWriter::begin(const QString &exportPath, const QStringList &titles)
{
    close();
    m_exportPath = exportPath;
    m_dumpPath = CallExport::dumpPathFor(exportPath);
    m_failedPath.clear();
    m_error.clear();
    m_noRoomOn.clear();
    m_records = 0;
    // A folder in the way of a chosen name would only show at the end.
    for (const QString &target : { m_dumpPath, m_exportPath }) {
        QString why;
        if (OutputFile::targetOf(target, &why) == OutputFile::Target::Refused) {
            m_failedPath = target;
            m_error = why;
            return false;
        }
    }
    // The dump comes first, as the export names it.
    m_dump = std::make_unique<OutputFile>(m_dumpPath, partialDumpPath());
    m_export = std::make_unique<OutputFile>(m_exportPath, partialExportPath());
    if (!m_dump->open()) {
        failed(*m_dump, partialDumpPath());
        return false;
    }
    QByteArray header;
    for (const QString &line : CallExport::headerLines(titles))
        header += Cp1252::encode(line) + "\r\n";
    if (!m_export->open() || !m_export->write(header) || !m_export->flush()) {
        failed(*m_export, partialExportPath());
        abandon();
        return false;
    }
    return true;
}

void ExportWriter::failed(const OutputFile &file, const QString &where)
{
    m_failedPath = file.isStream() ? file.path() : where;
    m_error = file.errorString();
    m_noRoomOn.clear();
    if (file.noRoom())
        m_noRoomOn = file.isStream() ? file.path() : QFileInfo(where).absolutePath();
}

bool ExportWriter::writeRecord(const QByteArray &frame, const QString *line)
{
    if (!m_dump->write(frame) || !m_dump->flush()) {
        failed(*m_dump, partialDumpPath());
        return false;
    }
    ++m_records;
    if (line && (!m_export->write(Cp1252::encode(*line) + "\r\n") || !m_export->flush())) {
        failed(*m_export, partialExportPath());
        return false;
    }
    return true;
}

bool ExportWriter::commit()
{
    if (!m_dump || !m_export)
        return false;
    // Each is put in place (a device or a pipe was written where it is).
    if (!m_dump->commit()) {
        failed(*m_dump, m_dumpPath);
        return false;
    }
    if (!m_export->commit()) {
        failed(*m_export, m_exportPath);
        return false;
    }
    m_dump.reset();
    m_export.reset();
    return true;
}

bool ExportWriter::rewriteExport(const QStringList &titles, const QStringList &lines)
{
    if (!m_export)
        return false;
    // A pipe or a device has the lines as they went out; the dump and the
    // archive carry the records themselves.
    QByteArray all;
    for (const QString &line : CallExport::headerLines(titles) + lines)
        all += Cp1252::encode(line) + "\r\n";
    if (!m_export->rewrite(all)) {
        failed(*m_export, partialExportPath());
        return false;
    }
    return true;
}

void ExportWriter::abandon()
{
    // Kept when records were written: they hold what came.
    const bool keep = m_records > 0;
    if (m_dump)
        m_dump->abandon(keep);
    if (m_export)
        m_export->abandon(keep);
    m_dump.reset();
    m_export.reset();
}

void ExportWriter::close()
{
    abandon();
}
