#pragma once

#include "base/exportpaths.h"
#include "base/outputfile.h"
#include "base/textfile.h"
#include "lang/exporttitles.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

// The export and dump files of one download. Both are written under their
// partial names beside the chosen ones, every record flushed as it comes; only
// a completed download puts them in place of the chosen files, so a download
// that fails never touches last month's export. A device or a pipe chosen as a
// target is written in place as the records come (OutputFile).
class ExportWriter {
public:
    ExportWriter() = default;
    ~ExportWriter() { close(); }

    // Creates both partial files (replacing older partial files) and writes the
    // export header. False when a file cannot be created or written; failedPath()
    // names it, and nothing is left behind.
    bool begin(const QString &exportPath, const QStringList &titles);
    // Appends an accepted frame to the dump, and its export line when it has
    // one; both are on disk when this returns true.
    bool writeRecord(const QByteArray &frame, const QString *line);
    // Closes both files and puts them in place of the chosen ones (dump first).
    // False, with failedPath() set, when a file cannot be replaced: the partial
    // files are then kept.
    bool commit();
    // Writes the export again, header and lines, in place of what the records
    // wrote so far (their years were changed); the dump stays as it is.
    bool rewriteExport(const QStringList &titles, const QStringList &lines);
    // Closes both files where they are: the partial files kept when records
    // were written (they hold what came), removed otherwise.
    void abandon();

    bool isOpen() const { return m_dump && m_dump->isOpen(); }
    int recordsWritten() const { return m_records; }
    QString exportPath() const { return m_exportPath; }
    QString dumpPath() const { return m_dumpPath; }
    QString partialExportPath() const { return CallExport::partialPathFor(m_exportPath); }
    QString partialDumpPath() const { return CallExport::partialPathFor(m_dumpPath); }
    QString failedPath() const { return m_failedPath; }
    // Why the last step failed.
    QString errorString() const { return m_error; }
    // The folder (or the device) that was full when that was why; else empty.
    QString noRoomOn() const { return m_noRoomOn; }

private:
    void close();
    void failed(const OutputFile &file, const QString &where);

    QString m_exportPath;
    QString m_dumpPath;
    QString m_failedPath;
    QString m_error;
    QString m_noRoomOn;
    std::unique_ptr<OutputFile> m_dump;
    std::unique_ptr<OutputFile> m_export;
    int m_records = 0;
};
