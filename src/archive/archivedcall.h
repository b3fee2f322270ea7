#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// One call as the archive holds it.
struct ArchivedCall {
    qint64 id = 0;
    QString device;
    int user = 0;
    QString digits; // the dialled number as symbols
    std::optional<int> year; // none where the month byte is out of range
    QDateTime calledAt; // invalid where the record holds no real date and time
    QByteArray raw; // the 16 bytes of the record

    // calledAt as the archive stores it (YYYYMMDDhhmm), and back.
    static qint64 packTime(const QDate &date, int hour, int minute);
    static QDateTime unpackTime(qint64 packed);
};
