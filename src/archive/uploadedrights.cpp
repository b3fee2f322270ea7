#include "archive/uploadedrights.h"

#include "archive/archivedialect.h"
#include "rights/rightsfile.h"

#include <QFileInfo>

namespace UploadedRights {

QString fileText(const RightsTables &tables)
{
    return RightsFile::linee(tables).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString Preview::lastTime() const
{
    return last ? last->storedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                : QString();
}

QString Preview::text(const QString &device) const
{
    if (!readable)
        return QStringLiteral("The changes cannot be shown: %1").arg(error.message);
    if (!last)
        return QStringLiteral("No earlier upload to %1.").arg(device);
    return QStringLiteral("Changes against the last upload to %1 (%2):\n%3")
        .arg(device, lastTime(), diff.text());
}

Preview preview(const QString &location, const QString &device, const QString &text)
{
    Preview p;
    if (ArchiveDialect::forLocation(location).engine == ArchiveDialect::Engine::Sqlite
        && !QFileInfo::exists(location)) {
        p.readable = true;
        return p;
    }
    CallArchive::Options options;
    options.readOnly = true;
    CallArchive archive(options);
    if (!archive.open(location)) {
        p.error = archive.lastError();
        return p;
    }
    p.last = archive.lastRightsSet(device);
    if (archive.lastError().isError()) {
        p.error = archive.lastError();
        p.last.reset();
        return p;
    }
    p.readable = true;
    if (p.last)
        p.diff = RightsSetDiff::between(p.last->content, text);
    return p;
}

ArchiveError store(
    const QString &location, const QString &device, const QString &text, const QDateTime &at)
{
    CallArchive archive;
    if (!archive.open(location) || !archive.storeRightsSet(device, text, at)
        || !AccessLog::append(archive, AccessEntry::Action::RightsUpload,
            QStringLiteral("device \"%1\", %2 lines")
                .arg(device)
                .arg(text.count(QLatin1Char('\n')))))
        return archive.lastError();
    return {};
}

ArchiveError storeNames(const QString &location, const QString &device, const QStringList &names)
{
    CallArchive archive;
    if (!archive.open(location) || !archive.setEntryNames(device, names))
        return archive.lastError();
    return {};
}

} // namespace UploadedRights
