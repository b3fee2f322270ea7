/*
 * Cuts a dump file into 17-byte frames and collects the good ones in a RegisterBatch, counting the
 * others and marking their places as gaps. A file that cannot be read gives nothing and an error
 * text; one that was read but does not look like a dump still gives its contents, with notADump
 * set, so callers must look at both.
 */
#include "archive/dumpfile.h"
#include "archive/archivekeys.h"

#include "record/checkbyte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace DumpFile {

std::optional<Contents> read(const QString &path, QString *error, const ExtraTexts &texts)
{
    const auto refuse = [&](const QString &why) {
        if (error)
            *error
                = texts.text(ArchiveKey::MessDumpNonLetto).arg(QDir::toNativeSeparators(path), why);
        return std::nullopt;
    };
    // A device or a pipe (/dev/zero) would be read without end.
    const QFileInfo info(path);
    // A missing path passes this test and the size test, and fails at open(), whose error text
    // then says why.
    if (info.exists() && !info.isFile())
        return refuse(texts.text(ArchiveKey::MessNonFileRegolare));
    if (info.size() > MaxBytes)
        return refuse(texts.text(ArchiveKey::MessDumpTroppoGrande).arg(info.size() >> 20));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    // As much as the file holds (a buffer of the limit would be allocated
    // whole), and one byte more to see a file that grew past it.
    const QByteArray bytes = file.read(std::min(file.size(), MaxBytes) + 1);
    if (bytes.size() > MaxBytes)
        return refuse(texts.text(ArchiveKey::MessDumpTroppoGrande).arg(bytes.size() >> 20));
    constexpr int FrameSize = RegisterBatch::RecordSize + 1;
    Contents c;
    c.batch.source = RegisterBatch::Source::DumpImport;
    c.batch.sourceName = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // A file of 100 bytes has 5 frames and 15 trailing bytes; the trailing bytes are counted but
    // not decoded.
    c.frames = bytes.size() / FrameSize;
    c.trailingBytes = int(bytes.size() % FrameSize);
    c.batch.records.reserve(c.frames * RegisterBatch::RecordSize);
    constexpr qint64 FirstFrames = 3;
    qint64 badAtStart = 0;
    for (qint64 i = 0; i < c.frames; ++i) {
        // Points into bytes without copying, so bytes must stay alive and unchanged while the
        // frame is in use.
        const QByteArray frame
            = QByteArray::fromRawData(bytes.constData() + i * FrameSize, FrameSize);
        // Through quint8 because char may be signed: a byte of 200 would read as -56 and pass the
        // test against MaxUser.
        const int user = quint8(frame.at(0));
        bool good = false;
        if (xorOf(frame) != 0)
            ++c.batch.framesSkipped;
        // Any 17 zeros pass the check byte; no device writes them.
        else if ((user > MaxUser && user != EmptyMark) || frame.count('\0') == FrameSize)
            ++c.batch.framesRefused;
        else
            good = c.batch.addFrame(frame);
        if (!good)
            c.batch.addGap();
        if (!good && i < FirstFrames)
            ++badAtStart;
    }
    // Two signs condemn a file. More than a tenth of its frames are bad: of 100 frames, 10 bad
    // ones pass and 11 do not. Or its first three are all bad (all of them in a shorter file),
    // which catches 3 bad frames in 100 that the first test lets through.
    const qint64 bad = c.batch.framesSkipped + c.batch.framesRefused;
    if (c.frames == 0 && c.trailingBytes > 0)
        c.notADump = QStringLiteral("%1 is not a register dump: its %2 bytes make no frame of 17")
                         .arg(c.batch.sourceName)
                         .arg(c.trailingBytes);
    else if (c.frames == 0)
        c.notADump = texts.text(ArchiveKey::MessDumpSenzaFrame).arg(c.batch.sourceName);
    else if (bad * 10 > c.frames || (c.frames > 0 && badAtStart == std::min(FirstFrames, c.frames)))
        c.notADump = QStringLiteral("%1 is not a register dump: %2 of its %3 frames of 17 bytes "
                                    "fail the check byte or name a user no device has")
                         .arg(c.batch.sourceName)
                         .arg(bad)
                         .arg(c.frames);
    return c;
}

} // namespace DumpFile
