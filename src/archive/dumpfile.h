#pragma once

#include "archive/registerbatch.h"
#include "lang/extratexts.h"

#include <QString>
#include <optional>

// A raw dump of a register download: 17 bytes per accepted frame, the record
// and its check byte. Reading one for the archive keeps the frames whose check
// byte holds and counts the others (a damaged copy, or a dump cut short).
namespace DumpFile {

struct Contents {
    RegisterBatch batch; // records, framesSkipped, framesRefused and sourceName filled in
    qint64 frames = 0; // whole frames found
    int trailingBytes = 0; // bytes after the last whole frame
    // Why the file cannot be a dump at all (empty when it can): more than a
    // tenth of its frames, or all of its first ones, fail the check byte or
    // are refused. Such a file is not imported in part.
    QString notADump;
};

// The highest user number a device has; the user byte of an empty record.
constexpr int MaxUser = 32;
constexpr int EmptyMark = 255;
// A dump larger than this is refused unread: ten million frames, beyond any
// register.
constexpr qint64 MaxBytes = qint64(17) * 10000000;

// Nothing when the file cannot be read, or is no regular file (a device, a
// pipe) or is larger than MaxBytes; *error says why.
std::optional<Contents> read(
    const QString &path, QString *error = nullptr, const ExtraTexts &texts = ExtraTexts());

} // namespace DumpFile
