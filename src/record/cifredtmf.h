#pragma once

#include <QChar>

// The code of each dial symbol: index 0..15 of a nibble. Index 10 holds "0" a
// second time, so reading back a nibble gives "0" for both 0 and 10, while the
// encoder always writes "0" as 0.
inline constexpr char CifreDTMF[16] = {
    '0',
    '1',
    '2',
    '3',
    '4',
    '5',
    '6',
    '7',
    '8',
    '9',
    '0',
    '*',
    '#',
    'A',
    'B',
    'C',
};

inline QChar cifraDTMF(int nibble)
{
    return QLatin1Char(CifreDTMF[nibble & 15]);
}
