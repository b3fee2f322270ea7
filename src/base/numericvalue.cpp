#include "numericvalue.h"

namespace NumericValue {

namespace {
    bool isBlank(QChar c)
    {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r');
    }

    bool isAsciiDigit(QChar c)
    {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
} // namespace

double parse(const QString &text)
{
    // Blanks are skipped wherever they stand ("1 2" is 12), so drop them first.
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            s.append(c);

    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    // The number is rebuilt in the plain form QString::toDouble reads.
    QString number;
    bool anyDigit = false;
    while (i < n && isAsciiDigit(s[i])) {
        number.append(s[i++]);
        anyDigit = true;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        number.append(QLatin1Char('.'));
        ++i;
        while (i < n && isAsciiDigit(s[i])) {
            number.append(s[i++]);
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return 0.0;
    // An exponent counts only when digits follow it ("12E" is 12).
    if (i < n && (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e'))) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            exponent.append(s[j++]);
        bool exponentDigit = false;
        while (j < n && isAsciiDigit(s[j])) {
            exponent.append(s[j++]);
            exponentDigit = true;
        }
        if (exponentDigit)
            number.append(exponent);
    }
    bool ok = false;
    double v = number.toDouble(&ok);
    // toDouble fails on overflow (giving an infinity, kept so the value is out of
    // every range) and on underflow (a value too small to hold, which is 0).
    if (!ok && !std::isinf(v))
        v = 0.0;
    return negative ? -v : v;
}

} // namespace NumericValue
