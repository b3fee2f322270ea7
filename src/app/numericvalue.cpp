#include "numericvalue.h"

namespace NumericValue {

namespace {
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}
} // namespace

double parse(const QString &text)
{
    // Blanks are skipped wherever they stand, so collect the other characters first.
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            s.append(c);

    int i = 0;
    const int n = int(s.size());
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    QString digits;
    bool anyDigit = false;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        digits.append(s[i++]);
        anyDigit = true;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        digits.append(QLatin1Char('.'));
        ++i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
            digits.append(s[i++]);
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return 0.0;
    // An exponent counts only when digits follow it.
    if (i < n && (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')
                  || s[i] == QLatin1Char('D') || s[i] == QLatin1Char('d'))) {
        int j = i + 1;
        QString exp = QStringLiteral("e");
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            exp.append(s[j++]);
        bool expDigit = false;
        while (j < n && s[j].isDigit() && s[j].unicode() < 128) {
            exp.append(s[j++]);
            expDigit = true;
        }
        if (expDigit)
            digits.append(exp);
    }
    bool ok = false;
    double v = digits.toDouble(&ok);
    if (!ok) // an exponent too large: keep the sign, the value is out of every range
        v = std::numeric_limits<double>::infinity();
    return negative ? -v : v;
}

} // namespace NumericValue
