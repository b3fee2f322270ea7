/*
 * Builds the command block for the device and applies the edit rule of the access code box. The
 * member GenChiave stores what the free function of the same name returns.
 */
#include "chiave.h"

#include "base/numericvalue.h"

QByteArray GenChiave(quint8 Comando, const QString &code, const QByteArray &preamble)
{
    QByteArray block = preamble;
    block.reserve(preamble.size() + code.size() + 1);
    for (const QChar c : code) {
        // The numeric value of a single character: its digit, or 0 for anything else.
        const int digit = NumericValue::to<int>(QString(c)).value_or(0) & 15;
        block.append(char(digit));
    }
    block.append(char(Comando));
    return block;
}

const QByteArray &Chiave::GenChiave(quint8 Comando, const QString &code)
{
    m_bytes = ::GenChiave(Comando, code, m_preamble);
    return m_bytes;
}

TextPassChange TextPassChanged(const QString &text)
{
    const int n = int(text.size());
    TextPassChange change { text, false, QLatin1Char('[') + QString::number(n) + QLatin1Char(']') };
    const bool endsInDigit
        = n > 0 && text.back() >= QLatin1Char('0') && text.back() <= QLatin1Char('9');
    if (!endsInDigit || n > 7) {
        // One character goes per run: "12a" becomes "12", while nine digits become eight and need
        // a second run to reach seven.
        change.text = n < 2 ? QString() : text.left(n - 1);
        change.beep = true;
    }
    return change;
}
