#pragma once

#include "archive/registerbatch.h"

#include <QString>
#include <optional>

// A raw dump of a register download: 17 bytes per accepted frame, the record
// and its check byte. Reading one for the archive keeps the frames whose check
// byte holds and counts the others (a damaged copy, or a dump cut short).
namespace DumpFile {

struct Contents {
    RegisterBatch batch; // records, framesSkipped and sourceName filled in
    qint64 frames = 0; // whole frames found
    int trailingBytes = 0; // bytes after the last whole frame
};

// Nothing when the file cannot be read.
std::optional<Contents> read(const QString &path, QString *error = nullptr);

} // namespace DumpFile
