#include "dialsymbols.h"

#include "cifredtmf.h"

quint8 DeDTMF(const QString &C)
{
    if (C >= QLatin1String("0") && C <= QLatin1String("9"))
        return quint8(C.at(0).unicode() & 15);
    for (int i = 10; i <= 15; ++i)
        if (C == QLatin1Char(CifreDTMF[i]))
            return quint8(i);
    return 0;
}

quint8 DeDTMF(QChar C)
{
    return DeDTMF(QString(C));
}

bool Valido(const QString &C)
{
    if (C.isEmpty())
        return false;
    const QChar c = C.at(0);
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    for (int i = 10; i <= 15; ++i)
        if (c == QLatin1Char(CifreDTMF[i]))
            return true;
    return false;
}

NumberProblem checkNumber(const QString &number)
{
    for (QChar c : number)
        if (!Valido(QString(c)))
            return NumberProblem::NotADialSymbol;
    if (number.size() > MaxSimboliNumero)
        return NumberProblem::TooLong;
    return NumberProblem::None;
}
