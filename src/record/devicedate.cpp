#include "record/devicedate.h"

quint8 GiorniMese(quint8 Mese, qint16 Anno)
{
    if (Mese > 12)
        return 0;
    const bool leap = Anno % 4 == 0 && (Anno % 100 != 0 || Anno % 400 == 0);
    if (Mese == 2 && leap)
        return 29;
    return TabGiorni[Mese];
}

std::optional<QByteArray> encodeDeviceDate(const QDateTime &when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    if (date.year() < 1980 || date.year() > 2235)
        return std::nullopt;
    QByteArray fields;
    fields.append(char(date.year() - 1980));
    fields.append(char(13 - date.month()));
    fields.append(char(GiorniMese(quint8(date.month()), qint16(date.year())) + 1 - date.day()));
    fields.append(char(24 - time.hour()));
    fields.append(char(60 - time.minute()));
    fields.append(char(60 - time.second()));
    return fields;
}
