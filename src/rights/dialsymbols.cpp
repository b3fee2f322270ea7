#include "dialsymbols.h"

#include "record/cifredtmf.h"

quint8 DeDTMF(const QString &C)
{
    if (C >= QLatin1String("0") && C <= QLatin1String("9"))
        return quint8(C.at(0).unicode() & 15);
    for (int i = 10; i <= 15; ++i)
        if (C == QLatin1Char(CifreDTMF[i]))
            return quint8(i);
    return 0;
}

// One character compares as a one-character text does; the image builder calls
// this for every symbol, so it builds no text of its own.
quint8 DeDTMF(QChar C)
{
    const char16_t u = C.unicode();
    if (u >= u'0' && u <= u'9')
        return quint8(u & 15);
    for (int i = 10; i <= 15; ++i)
        if (u == char16_t(CifreDTMF[i]))
            return quint8(i);
    return 0;
}

bool Valido(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    for (int i = 10; i <= 15; ++i)
        if (c == QLatin1Char(CifreDTMF[i]))
            return true;
    return false;
}

bool Valido(const QString &C)
{
    return !C.isEmpty() && Valido(C.at(0));
}

NumberProblem checkNumber(const QString &number)
{
    for (QChar c : number)
        if (!Valido(c))
            return NumberProblem::NotADialSymbol;
    if (number.size() > MaxSimboliNumero)
        return NumberProblem::TooLong;
    return NumberProblem::None;
}
