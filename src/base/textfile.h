#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

// The system's files are 8-bit text in the Windows Western code page
// (Windows-1252) with CR LF line ends. Everything that reads or writes such a
// file goes through here, so files made on an operator's PC round-trip byte for byte.
namespace Cp1252 {
QString decode(const QByteArray &bytes);
// Characters the code page cannot hold become "?".
QByteArray encode(const QString &text);
} // namespace Cp1252

namespace TextFile {

// All lines of the file, split on CR LF only (a lone CR or LF stays in its line).
// A final line without CR LF still counts; a file ending in CR LF has no empty
// line after it. Nothing when the file cannot be opened or read.
std::optional<QStringList> readLines(const QString &path);

// Writes every line followed by CR LF, through OutputFile: a regular file is
// first written in full beside the old one and then put in its place, so a
// failure never destroys what was there; a device or a pipe is written in
// place. False when anything fails, with why in *error.
bool writeLinesAtomic(const QString &path, const QStringList &lines, QString *error = nullptr);

} // namespace TextFile

// A text file written line by line and flushed after each line, for files that
// stay open across events (the register export).
class TextFileWriter {
public:
    TextFileWriter() = default;
    bool open(const QString &path); // creates or replaces
    bool writeLine(const QString &line); // line + CR LF, flushed; false on failure
    bool writeText(const QString &text); // text as it is, flushed; false on failure
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }
    void close();

private:
    QFile m_file;
};
