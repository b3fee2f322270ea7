/*
 * Wraps text by copying it word by word with a running line length, and turns a number into padded
 * hexadecimal digits.
 */
#include "texthelpers.h"

QString FormattaStringa(const QString &SIn, int Larg)
{
    QString out;
    out.reserve(SIn.size() + SIn.size() / 8);
    const QString crlf = QStringLiteral("\r\n");
    const int n = int(SIn.size());
    int pos = 0;
    int L = 0;
    while (pos < n) {
        // Take one word: up to a blank (included), the end, or a sentence mark (excluded).
        const int start = pos;
        QString mark;
        while (pos < n) {
            const QChar c = SIn.at(pos);
            if (c == QLatin1Char('.') || c == QLatin1Char('?') || c == QLatin1Char('!')) {
                mark = c;
                break;
            }
            if (c == QLatin1Char('\r') && pos + 1 < n && SIn.at(pos + 1) == QLatin1Char('\n')) {
                mark = crlf;
                break;
            }
            ++pos;
            if (c == QLatin1Char(' '))
                break;
        }
        const QString word = SIn.mid(start, pos - start);
        pos += int(mark.size());
        const int J = int(word.size());
        // The blank after a word counts: with Larg 5, "ab cd ef" gives "ab " and "cd ef", as 3 + 3
        // is over 5 but 3 + 2 is not. A word longer than Larg gets a line of its own.
        if (L != 0 && L + J > Larg) {
            out += crlf;
            L = 0;
        }
        out += word;
        L += J;
        if (!mark.isEmpty()) {
            out += mark;
            if (mark != crlf && pos < n)
                out += crlf;
            L = 0;
        }
    }
    return out;
}

// Digits are taken from the lowest up and put in front: Hex(255, 4) goes from "FF" to "00FF". Zero
// skips the first loop, so Hex(0, 2) is "00" and Hex(0, 0) is empty.
QString Hex(qint64 A, int Q)
{
    static const char digits[] = "0123456789ABCDEF";
    QString result;
    while (A > 0) {
        result.prepend(QLatin1Char(digits[A % 16]));
        A /= 16;
    }
    while (result.size() < Q)
        result.prepend(QLatin1Char('0'));
    return result;
}
