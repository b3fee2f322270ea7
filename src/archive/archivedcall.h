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
    QDateTime calledAt; // invalid where the record holds no real date and time (see
                        // PackedCallTime)
    QByteArray raw; // the 16 bytes of the record
};
