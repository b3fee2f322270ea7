#include "archive/dumpfile.h"

#include "device/checkbyte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DumpFile {

std::optional<Contents> read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The dump %1 cannot be read (%2)")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    constexpr int FrameSize = RegisterBatch::RecordSize + 1;
    Contents c;
    c.batch.source = RegisterBatch::Source::DumpImport;
    c.batch.sourceName = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    c.frames = bytes.size() / FrameSize;
    c.trailingBytes = int(bytes.size() % FrameSize);
    c.batch.records.reserve(c.frames * RegisterBatch::RecordSize);
    for (qint64 i = 0; i < c.frames; ++i) {
        const QByteArray frame
            = QByteArray::fromRawData(bytes.constData() + i * FrameSize, FrameSize);
        if (xorOf(frame) == 0)
            c.batch.addFrame(frame);
        else
            ++c.batch.framesSkipped;
    }
    return c;
}

} // namespace DumpFile
