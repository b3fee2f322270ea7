#pragma once

#include "archive/archiveerror.h"

#include <QString>

class ExtraTexts;

// The operator's words for what went wrong in an archive: the connection and
// the schema upgrader say only what (ArchiveError's kind and cause).
namespace ArchiveMessages {

// The sentence for a kind of failure of the archive named, doing what the
// operator was told it does.
QString kindText(
    ArchiveError::Kind kind, const QString &name, const QString &doing, const ExtraTexts &texts);

// The message of a typed error; doing says what a statement of a store was
// for (Cause::Statement).
QString text(const ArchiveError &error, const QString &name, const ExtraTexts &texts,
    const QString &doing = {});

// The error with its message filled in.
ArchiveError worded(
    ArchiveError error, const QString &name, const ExtraTexts &texts, const QString &doing = {});

} // namespace ArchiveMessages
