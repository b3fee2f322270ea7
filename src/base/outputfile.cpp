#include "base/outputfile.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The path with its symbolic links followed, as QSaveFile follows them.
QString linkTarget(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

bool isNoRoom(const QFileDevice &file)
{
    // Qt reports ENOSPC as a resource error; its text is the system's.
    return file.error() == QFileDevice::ResourceError
        || file.errorString() == QString::fromLocal8Bit(std::strerror(ENOSPC));
}

} // namespace

OutputFile::OutputFile(const QString &path)
    : m_path(path)
{
}

OutputFile::OutputFile(const QString &path, const QString &workingPath)
    : m_path(path)
    , m_workingPath(workingPath)
{
}

OutputFile::~OutputFile()
{
    abandon(true);
}

OutputFile::Target OutputFile::targetOf(const QString &path, QString *why)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(fsPath(path), error);
    QString reason;
    switch (status.type()) {
    case fs::file_type::regular:
        return Target::Regular;
    case fs::file_type::character:
    case fs::file_type::fifo:
        return Target::Stream;
    case fs::file_type::directory:
        reason = QStringLiteral("%1 is a folder").arg(shown(path));
        break;
    case fs::file_type::socket:
        reason = QStringLiteral("%1 is a socket").arg(shown(path));
        break;
    case fs::file_type::block:
        // Writing in place would overwrite a disk; renaming would destroy its node.
        reason = QStringLiteral("%1 is a disk (a block device)").arg(shown(path));
        break;
    case fs::file_type::not_found:
    case fs::file_type::none: // cannot be looked at: opening it will say why
        return Target::New;
    default:
        reason = QStringLiteral("%1 is not a regular file").arg(shown(path));
        break;
    }
    if (why)
        *why = reason;
    return Target::Refused;
}

bool OutputFile::fail(const QString &why)
{
    m_failed = true;
    m_noRoom = false;
    m_error = why;
    return false;
}

bool OutputFile::failWrite(QFileDevice &file)
{
    // A write into the buffer that failed says only "Unknown error"; the
    // flush behind it says what the system said (ENOSPC: no room).
    if (!m_failed)
        file.flush();
    return fail(file);
}

bool OutputFile::fail(const QFileDevice &file)
{
    if (m_failed) // the first failure is the one that says why
        return false;
    m_failed = true;
    m_noRoom = isNoRoom(file);
    m_error = m_noRoom ? QStringLiteral("no room left on %1").arg(shown(roomPlace()))
                       : file.errorString();
    return false;
}

QString OutputFile::roomPlace() const
{
    if (m_target == Target::Stream)
        return m_finalPath;
    const QString written = m_workingPath.isEmpty() ? m_finalPath : m_workingPath;
    return QFileInfo(written).absolutePath();
}

QFileDevice *OutputFile::active()
{
    if (m_file.isOpen())
        return &m_file;
    if (m_save.isOpen())
        return &m_save;
    return nullptr;
}

bool OutputFile::isOpen() const
{
    return m_file.isOpen() || m_save.isOpen();
}

bool OutputFile::open()
{
    abandon();
    m_failed = false;
    m_noRoom = false;
    m_error.clear();
    m_finalPath = linkTarget(m_path);
    QString why;
    m_target = targetOf(m_finalPath, &why);
    if (m_target == Target::Refused)
        return fail(why);
    if (m_target == Target::Stream) {
        // Truncate means nothing to a device or a pipe; WriteOnly alone is the same.
        m_file.setFileName(m_finalPath);
        return m_file.open(QIODevice::WriteOnly) || fail(m_file);
    }
    if (!m_workingPath.isEmpty()) {
        m_file.setFileName(m_workingPath);
        return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate) || fail(m_file);
    }
    m_save.setFileName(m_finalPath);
    return m_save.open(QIODevice::WriteOnly) || fail(m_save);
}

QIODevice &OutputFile::device()
{
    QFileDevice *file = active();
    return file ? static_cast<QIODevice &>(*file) : static_cast<QIODevice &>(m_save);
}

bool OutputFile::write(const QByteArray &bytes)
{
    QFileDevice *file = active();
    if (!file || m_failed)
        return false;
    return file->write(bytes) == bytes.size() || failWrite(*file);
}

bool OutputFile::flush()
{
    QFileDevice *file = active();
    if (!file || m_failed)
        return false;
    // A flush that wrote part of the buffer sets no error: the next try says why.
    return file->flush() || failWrite(*file);
}

bool OutputFile::rewrite(const QByteArray &bytes)
{
    if (m_target == Target::Stream)
        return isOpen() && !m_failed;
    if (m_workingPath.isEmpty() || !m_file.isOpen() || m_failed)
        return false;
    m_file.close();
    QSaveFile save(m_workingPath);
    if (!save.open(QIODevice::WriteOnly))
        return fail(save);
    if (save.write(bytes) != bytes.size() || !save.flush())
        return failWrite(save);
    if (!save.commit())
        return fail(save);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append) || fail(m_file);
}

bool OutputFile::commit()
{
    QFileDevice *file = active();
    if (!file)
        return false;
    // A full disk often shows only when the last bytes go out: flushed here,
    // before QSaveFile's commit or a cancel could hide the reason.
    // What went wrong while a writer wrote through device() is on the device.
    if (!m_failed && file->error() != QFileDevice::NoError)
        failWrite(*file);
    if (m_failed || !flush()) {
        abandon(true);
        return false;
    }
    if (file == &m_save)
        return m_save.commit() || fail(m_save);
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file);
    if (m_target == Target::Stream)
        return true;
    QString why;
    return replace(m_workingPath, m_finalPath, &why) || fail(why);
}

void OutputFile::abandon(bool keepWorking)
{
    if (m_save.isOpen()) {
        m_save.cancelWriting();
        m_save.commit(); // removes the temporary file
    }
    if (m_file.isOpen()) {
        m_file.close();
        if (m_target != Target::Stream && !keepWorking)
            QFile::remove(m_workingPath);
    }
}

bool OutputFile::replace(const QString &from, const QString &to, QString *error)
{
    const QString target = linkTarget(to);
    QString why;
    if (targetOf(target, &why) == Target::Refused || targetOf(target) == Target::Stream) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("%1 is not a regular file").arg(shown(target))
                                   : why;
        return false;
    }
    std::error_code failure;
    std::filesystem::rename(fsPath(from), fsPath(target), failure);
    if (failure && error)
        *error = QString::fromStdString(failure.message());
    return !failure;
}
