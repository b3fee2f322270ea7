#pragma once

#include "archive/registerbatch.h"
#include "device/checkbyte.h"
#include "device/devicedate.h"

#include <QByteArray>
#include <QString>

// Call records as the device stores them, every date field counted down.
namespace ArchiveFixtures {

// A call of user `user` on `day` of `month` in `year` at 10:mm (mm = tag mod
// 60), whose dialled digits carry `tag` so that every tag gives another record.
inline QByteArray call(int user, int month, int tag, int day = 1, int year = 2024)
{
    const int daysOfMonth = GiorniMese(quint8(month), qint16(year));
    QByteArray r(16, '\0');
    r[0] = char(user);
    r[1] = 4; // four digits: the tag in hexadecimal nibbles
    r[2] = char(daysOfMonth - day + 1);
    r[3] = char(13 - month);
    r[4] = char(24 - 10);
    r[5] = char(60 - tag % 60);
    r[6] = char((tag >> 8) & 0xFF);
    r[7] = char(tag & 0xFF);
    return r;
}

inline QByteArray emptyRecord(int tag)
{
    QByteArray r = call(255, 1, tag);
    r[0] = char(255);
    return r;
}

// A call whose month byte is out of range (month 13).
inline QByteArray undatedCall(int user, int tag)
{
    QByteArray r = call(user, 1, tag);
    r[3] = 0;
    return r;
}

inline QByteArray frame(const QByteArray &record)
{
    return record + char(xorOf(record));
}

inline RegisterBatch batchOf(const QString &device, const QByteArray &records, int year = 2024)
{
    RegisterBatch b;
    b.device = device;
    b.year = year;
    b.records = records;
    return b;
}

} // namespace ArchiveFixtures
