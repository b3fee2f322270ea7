/*
 * Compares a rights text with the last set archived for a device, and records uploaded sets and
 * entry names. preview() fills a Preview, whose text() turns the outcome into a message. Each
 * archive function opens its own CallArchive, so nothing is shared between calls, and failures
 * come back as ArchiveError values.
 */
#include "archive/uploadedrights.h"
#include "rights/rightskeys.h"

#include "archive/archivedialect.h"
#include "archive/archivekeys.h"
#include "rights/rightsfile.h"

#include <QFileInfo>

namespace UploadedRights {

QString fileText(const RightsTables &tables)
{
    // join() puts CR LF only between lines, so the last line gets its own: A and B give
    // "A\r\nB\r\n", two line feeds for two lines, which is how store() counts them.
    return RightsFile::linee(tables).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString Preview::lastTime() const
{
    return last ? last->storedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                : QString();
}

QString Preview::text(const QString &device, const ExtraTexts &texts) const
{
    using K = ArchiveKey;
    // Tested before last, which is empty after a failed read too and would pass for "no earlier
    // upload".
    if (!readable)
        return texts.text(K::MessDiffIlleggibile).arg(error.message);
    if (!last)
        return texts.text(K::MessNessunInvio).arg(device);
    const RightsSetDiff::Labels labels { texts.text(K::NomeDiffTutti),
        texts.text(K::NomeDiffUtente), texts.text(K::NomeDiffLiberi),
        texts.text(RightsKey::NomeDiffPrefissi), texts.text(RightsKey::NomeDiffPreselezioni),
        texts.text(K::MessNessunaDiff), texts.text(K::NomeDiffNome) };
    // The two-argument arg() replaces both markers in one pass, so a "%2" inside a device name
    // stays as it is.
    return texts.text(K::MessDiffDiritti).arg(device, lastTime()) + QLatin1Char('\n')
        + diff.text(labels);
}

Preview preview(
    const QString &location, const QString &device, const QString &text, const ExtraTexts &texts)
{
    Preview p;
    // Only an SQLite location is a file path that can be tested for existence; a server location
    // goes straight to open().
    if (ArchiveDialect::forLocation(location).engine == ArchiveDialect::Engine::Sqlite
        && !QFileInfo::exists(location)) {
        p.readable = true;
        return p;
    }
    CallArchive::Options options;
    options.readOnly = true;
    options.texts = texts;
    CallArchive archive(options);
    if (!archive.open(location)) {
        p.error = archive.lastError();
        return p;
    }
    p.last = archive.lastRightsSet(device);
    // An empty result alone does not tell a failed read from a device without sets; lastError()
    // does.
    if (archive.lastError().isError()) {
        p.error = archive.lastError();
        p.last.reset();
        return p;
    }
    p.readable = true;
    // The stored set goes first and the new text second, which gives the diff its direction.
    if (p.last)
        p.diff = RightsSetDiff::between(p.last->content, text);
    return p;
}

namespace {

    // An archive whose messages are in the language of texts.
    CallArchive::Options speaking(const ExtraTexts &texts)
    {
        CallArchive::Options options;
        options.texts = texts;
        return options;
    }

} // namespace

ArchiveError store(const QString &location, const QString &device, const QString &text,
    const ExtraTexts &texts, const QDateTime &at)
{
    CallArchive archive(speaking(texts));
    // The chain stops at the first failure, so the access log gets its entry only after the set is
    // stored.
    if (!archive.open(location) || !archive.storeRightsSet(device, text, at)
        || !AccessLog::append(archive, AccessEntry::Action::RightsUpload,
            AccessDetails(AccessDetails::Kind::RightsUploaded)
                .set(QLatin1String("device"), device)
                .set(QLatin1String("lines"), qint64(text.count(QLatin1Char('\n'))))))
        return archive.lastError();
    return {};
}

ArchiveError storeNames(const QString &location, const QString &device, const QStringList &names,
    const ExtraTexts &texts)
{
    CallArchive archive(speaking(texts));
    if (!archive.open(location) || !archive.setEntryNames(device, names))
        return archive.lastError();
    return {};
}

} // namespace UploadedRights
