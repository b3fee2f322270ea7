#pragma once

#include "archive/archiveerror.h"
#include "archive/callarchive.h"
#include "rights/rightsdiff.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class RightsTables;

// The rights sets uploaded to a device, as the window and vocardctl keep them.
// The device cannot be read back, so the archive is the only record of what it
// holds: every set that reached it is stored with the device's name and the time.
namespace UploadedRights {

// The text a save of the rights file writes for the tables (CR LF line ends).
QString fileText(const RightsTables &tables);

// What an upload of `text` changes against the last set uploaded to the device.
struct Preview {
    bool readable = false; // false: the archive could not be read (error says why)
    ArchiveError error;
    std::optional<CallArchive::RightsSetRecord> last; // none: no earlier upload
    RightsSetDiff diff; // against last; empty when there is none

    // When the last set was stored, in local time ("2024-03-01 14:05").
    QString lastTime() const;
    // "Changes against the last upload to NAME (time):" and the changes, or
    // "No earlier upload to NAME.", in the language of texts (for vocardctl;
    // the window wraps and shortens them itself).
    QString text(const QString &device, const ExtraTexts &texts) const;
};
// Reads only: an archive file that does not exist yet holds no earlier upload.
// The archive's messages are in the language of texts.
Preview preview(
    const QString &location, const QString &device, const QString &text, const ExtraTexts &texts);

// Stores a set that reached the device, its entry names becoming the ones the
// archive shows for the device. An error that is not isError() means stored.
ArchiveError store(const QString &location, const QString &device, const QString &text,
    const ExtraTexts &texts, const QDateTime &at = QDateTime::currentDateTimeUtc());
// The entry names of a rights file just loaded, shown for the device from now on.
ArchiveError storeNames(const QString &location, const QString &device, const QStringList &names,
    const ExtraTexts &texts);

} // namespace UploadedRights
