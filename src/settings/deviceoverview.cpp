/*
 * Joins the listed devices with their activity in the call archive and renders the result as
 * cells, an aligned text table or JSON. read() makes the rows first and then fills in the
 * activity, so a failing archive still leaves a full list of devices; the caller has to look at
 * archiveError itself, as none of the renderings show it. headers() and cells() must keep the same
 * column order, because table() sets one above the other.
 */
#include "settings/deviceoverview.h"

#include "archive/archivekeys.h"
#include "archive/serverlocation.h"
#include "settings/settingskeys.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString shownTime(const QDateTime &at)
{
    return at.isValid() ? at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                        : QStringLiteral("-");
}

// A default QJsonValue is null, so the key stays in the object with null as its value instead of
// vanishing.
QJsonValue isoTime(const QDateTime &at)
{
    return at.isValid() ? QJsonValue(at.toUTC().toString(Qt::ISODate)) : QJsonValue();
}

} // namespace

DeviceOverview DeviceOverview::read(const QList<DeviceEntry> &devices, const QString &location,
    const ExtraTexts &texts, const QDate &today)
{
    DeviceOverview o;
    for (const DeviceEntry &e : devices)
        o.rows << Row { e, {} };
    // A server location is no file path, so the existence test applies only to the other kind.
    // archiveError stays empty on this return.
    if (!ServerLocation::isServer(location) && !QFileInfo::exists(location))
        return o;
    CallArchive::Options options;
    options.readOnly = true;
    options.applyRetention = false;
    options.texts = texts;
    CallArchive archive(options);
    if (!archive.open(location)) {
        o.archiveError = archive.lastError().message;
        return o;
    }
    for (Row &row : o.rows) {
        // A failure ends the loop at this device: rows before it keep what was read, this one and
        // the later ones keep an empty activity.
        const auto activity = archive.deviceActivity(row.entry.archiveDevice(), today);
        if (!activity) {
            o.archiveError = archive.lastError().message;
            break;
        }
        row.activity = *activity;
    }
    return o;
}

QStringList DeviceOverview::headers(const ExtraTexts &texts)
{
    using K = SettingsKey;
    // Nine titles in the order of the nine cells in cells(); a column added to one must be added
    // to the other at the same place.
    return { texts.text(ArchiveKey::ColDispositivo), texts.text(K::ColSito),
        texts.text(K::ColPorta), texts.text(K::ColUltimoScarico),
        texts.text(ArchiveKey::ColChiamate), texts.text(K::ColUltimoInvio),
        texts.text(K::ColFileDiritti), texts.text(K::ColOrologioImpostato),
        texts.text(K::ColChiamate30Giorni) };
}

QList<QStringList> DeviceOverview::cells() const
{
    QList<QStringList> out;
    for (const Row &r : rows) {
        const CallArchive::DeviceActivity &a = r.activity;
        // The call count and the rights file depend on the time shown beside them. A download that
        // brought no calls shows "0", no download at all shows "-". The file name comes from the
        // device's entry, not from the archive.
        out << QStringList { r.entry.name, r.entry.site, r.entry.port, shownTime(a.lastDownload),
            a.lastDownload.isValid() ? QString::number(a.lastDownloadCalls) : QStringLiteral("-"),
            shownTime(a.lastUpload),
            a.lastUpload.isValid() && !r.entry.rightsFile.isEmpty() ? r.entry.rightsFile
                                                                    : QStringLiteral("-"),
            shownTime(a.lastClock), QString::number(a.recentCalls) };
    }
    return out;
}

QString DeviceOverview::table(const ExtraTexts &texts) const
{
    QList<QStringList> all { headers(texts) };
    all << cells();
    // The titles are the first row, so first() is there even without devices. They count towards
    // the widths like the other rows.
    QList<int> width(all.first().size(), 0);
    for (const QStringList &row : all)
        for (int i = 0; i < row.size(); ++i)
            width[i] = qMax(width[i], int(row.at(i).size()));
    QStringList lines;
    for (const QStringList &row : all) {
        QString line;
        // Columns are padded to their widest cell plus two: a widest cell of 5 characters gives a
        // column of 7. The last column is not padded, so that lines do not end in blanks.
        for (int i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row.at(i).leftJustified(width[i] + 2) : row.at(i);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray DeviceOverview::json() const
{
    QJsonArray devices;
    for (const Row &r : rows) {
        const DeviceEntry &e = r.entry;
        const CallArchive::DeviceActivity &a = r.activity;
        QJsonObject d {
            { QStringLiteral("name"), e.name },
            { QStringLiteral("site"), e.site },
            { QStringLiteral("port"), e.port },
            { QStringLiteral("users"), e.users },
            { QStringLiteral("model"),
                e.model14 ? QStringLiteral("1.4") : QStringLiteral("older") },
            { QStringLiteral("config"), int(e.config) },
            { QStringLiteral("archiveName"), e.archiveDevice() },
            { QStringLiteral("rightsFile"), e.rightsFile },
            { QStringLiteral("lastClock"), isoTime(a.lastClock) },
            { QStringLiteral("callsLast30Days"), double(a.recentCalls) },
        };
        // Without a download the whole object is null, so a script tests one key before it reads
        // at, records or calls.
        d.insert(QStringLiteral("lastDownload"),
            a.lastDownload.isValid()
                ? QJsonValue(QJsonObject { { QStringLiteral("at"), isoTime(a.lastDownload) },
                    { QStringLiteral("records"), double(a.lastDownloadRecords) },
                    { QStringLiteral("calls"), double(a.lastDownloadCalls) } })
                : QJsonValue());
        // The file is null when an upload is known but the entry names no rights file.
        d.insert(QStringLiteral("lastUpload"),
            a.lastUpload.isValid()
                ? QJsonValue(QJsonObject { { QStringLiteral("at"), isoTime(a.lastUpload) },
                    { QStringLiteral("file"),
                        e.rightsFile.isEmpty() ? QJsonValue() : QJsonValue(e.rightsFile) } })
                : QJsonValue());
        devices << d;
    }
    QJsonObject root { { QStringLiteral("devices"), devices } };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
