#pragma once

#include "archive/callarchive.h"
#include "viewer/callrowsmodel.h"
#include "viewer/callview.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>

// A device record as the register holds it: user, digit count, day, month,
// hour and minute counted down, the digits two to a byte.
inline QByteArray deviceRecord(int user, const QDateTime &when, const QString &digits)
{
    QByteArray r(16, '\0');
    const QDate d = when.date();
    r[0] = char(user);
    r[1] = char(digits.size());
    r[2] = char(d.daysInMonth() - d.day() + 1);
    r[3] = char(13 - d.month());
    r[4] = char(24 - when.time().hour());
    r[5] = char(60 - when.time().minute());
    const QString symbols = QStringLiteral("0123456789 *#ABC");
    for (int k = 0; k < digits.size() && k < 20; ++k) {
        const int code = int(symbols.indexOf(digits.at(k)));
        char &b = r[6 + k / 2];
        b = char(k % 2 == 0 ? (b & 0x0F) | (code << 4) : (b & 0xF0) | code);
    }
    return r;
}

struct FixtureCall {
    int user;
    const char *when; // "yyyy-MM-dd hh:mm"
    const char *digits;
};

// The calls, oldest first, archived as one download of one device.
inline bool archiveCalls(
    CallArchive &archive, const QString &device, const QList<FixtureCall> &calls)
{
    RegisterBatch batch;
    batch.device = device;
    batch.year = calls.isEmpty() ? 2026
                                 : QDateTime::fromString(QString::fromLatin1(calls.first().when),
                                     QStringLiteral("yyyy-MM-dd hh:mm"))
                                       .date()
                                       .year();
    for (const FixtureCall &c : calls)
        batch.records += deviceRecord(c.user,
            QDateTime::fromString(QString::fromLatin1(c.when), QStringLiteral("yyyy-MM-dd hh:mm")),
            QString::fromLatin1(c.digits));
    return archive.addRegister(batch).complete;
}

// Nine calls of device "Office", counted by hand:
//   per user: 1 -> 4, 2 -> 3, 3 -> 2
//   per month: 2026-01 -> 3, 2026-02 -> 3, 2026-03 -> 3
//   per category: geographic 2, mobile 2, international 1, toll-free 1,
//   emergency 1, shared-cost 1, other 1
inline const QList<FixtureCall> &officeCalls()
{
    static const QList<FixtureCall> calls = {
        { 1, "2026-01-05 09:00", "0612345678" },
        { 1, "2026-01-05 10:00", "3331234567" },
        { 2, "2026-01-20 11:00", "00441234567" },
        { 2, "2026-02-02 12:00", "800123456" },
        { 3, "2026-02-03 13:00", "112" },
        { 1, "2026-02-10 14:00", "899123456" },
        { 3, "2026-03-01 15:00", "0298765432" },
        { 2, "2026-03-15 16:00", "3471112223" },
        { 1, "2026-03-31 23:59", "5551234" },
    };
    return calls;
}

// What the viewer shows of an archive for a filter and a sort, as text to
// compare: its first rows (time, device, user, number, category) and the cells
// of its totals.
inline QStringList viewerShows(QSqlDatabase db, const CallViewQuery &query,
    const CallFilter &filter, CallColumn sortBy, bool descending, int rows)
{
    CallRowsModel model(query);
    model.setFilter(filter);
    model.sort(int(sortBy), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (!model.reload(db))
        return { QStringLiteral("rows failed: ") + model.lastError() };
    while (model.rowCount() < rows && model.canFetchMore())
        model.fetchMore();
    QStringList out;
    for (int r = 0; r < std::min(rows, model.rowCount()); ++r) {
        QStringList cells;
        for (CallColumn c : { CallColumn::DateTime, CallColumn::Device, CallColumn::User,
                 CallColumn::Number, CallColumn::Category })
            cells << model.data(model.index(r, int(c))).toString();
        out << cells.join(QLatin1Char(' '));
    }
    QString error;
    const std::optional<CallTotals> totals = readTotals(db, query, filter, &error);
    if (!totals)
        return out << QStringLiteral("totals failed: ") + error;
    // What the window shows of them: per device and user, per day and
    // category (a server sums the two apart).
    QStringList cells;
    for (auto [key, calls] : totals->perDeviceUser().asKeyValueRange())
        cells << QStringLiteral("%1 %2: %3").arg(key.first).arg(key.second).arg(calls);
    for (auto [day, counts] : totals->perPeriodByCategory(false).asKeyValueRange())
        for (int c = 0; c < counts.size(); ++c)
            if (counts.at(c) > 0)
                cells << QStringLiteral("%1 %2: %3").arg(day).arg(c).arg(counts.at(c));
    cells << QStringLiteral("total %1").arg(totals->total());
    cells.sort();
    return out + cells;
}
