#pragma once

#include <QString>
#include <optional>

// What the archive takes, the same on SQLite and on PostgreSQL: a value is
// checked here before anything is written, so both databases accept and refuse
// alike and the message names the value instead of a column.
class ExtraTexts;

namespace ArchiveLimits {

constexpr int DeviceName = 200; // characters of a device's name
constexpr int SourcePath = 1000; // characters of the path of an imported dump

// The text as a message may show it: control characters as \xNN, never raw
// (an escape sequence would drive the terminal), cut after 60 characters.
QString shown(const QString &text);

// Why the name cannot name a device in the archive; nothing when it can.
std::optional<QString> checkDevice(const QString &name, const ExtraTexts &texts);
// Why the text cannot be an archive's location (control characters); nothing when it can.
std::optional<QString> checkLocation(const QString &location, const ExtraTexts &texts);
// Why the path of a dump cannot be recorded with its import.
std::optional<QString> checkSourcePath(const QString &path, const ExtraTexts &texts);

} // namespace ArchiveLimits
