/*
 * Gives a month's length, with 29 days for February in Gregorian leap years.
 */
#include "devicedate.h"

quint8 GiorniMese(quint8 Mese, qint16 Anno)
{
    if (Mese > 12)
        return 0;
    const bool leap = Anno % 4 == 0 && (Anno % 100 != 0 || Anno % 400 == 0);
    if (Mese == 2 && leap)
        return 29;
    return TabGiorni[Mese];
}
