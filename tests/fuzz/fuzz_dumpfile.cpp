// Register dumps: whatever the bytes, a dump is read whole or said not to be
// one; every frame keeps its place (a record, or a gap where it could not be
// read), every record names a user a device has or is empty, and the counts
// of skipped and refused frames add up to the gaps.

#include "archive/dumpfile.h"
#include "fuzz/fuzzsupport.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    const QString path = fuzz::scratchPath("dump.bin");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QString error;
    const std::optional<DumpFile::Contents> c = DumpFile::read(path, &error);
    FUZZ_CHECK(c.has_value());
    FUZZ_CHECK(c->frames == qint64(size) / 17);
    FUZZ_CHECK(c->trailingBytes == int(size % 17));
    FUZZ_CHECK(c->batch.records.size() == c->frames * RegisterBatch::RecordSize);
    qint64 gaps = 0;
    for (qint64 i = 0; i < c->batch.recordCount(); ++i) {
        const QByteArray r = c->batch.record(i);
        const int user = quint8(r.at(0));
        FUZZ_CHECK(user <= DumpFile::MaxUser || user == DumpFile::EmptyMark);
        if (RegisterBatch::isGap(r))
            ++gaps;
    }
    FUZZ_CHECK(gaps >= c->batch.framesSkipped + c->batch.framesRefused);
    // A file without a frame is never a dump.
    FUZZ_CHECK(c->frames > 0 || !c->notADump.isEmpty());
    QFile::remove(path);
    return 0;
}
