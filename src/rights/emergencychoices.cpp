#include "emergencychoices.h"

#include "base/numericvalue.h"

void EmergencyChoices::Carica(const QString &S)
{
    m_SS = S;
    m_items = {
        { QStringLiteral("11x - Europa"), 11 },
        { QStringLiteral("911 - USA"), 911 },
        { QStringLiteral("999 - UK"), 999 },
    };
    // The personal item holds the number as the personal box would read it, so
    // confirming without a change gives back the number that came in. The 16-bit
    // value only picks the region a number matches; beyond 16 bits none does.
    const std::optional<qint32> valore = NumericValue::to<qint32>(S);
    setPersonalItem(S, valore.value_or(0));
    m_personalText = S;
    // A number too large even for the item is not turned into 0 by a plain OK.
    m_keepSOnAccept = !valore;
    m_selected = Personale;
    if (const std::optional<qint16> n = NumericValue::to<qint16>(S)) {
        for (int i = 0; i < m_items.size(); ++i) {
            if (m_items[i].data == *n) {
                m_selected = i;
                break;
            }
        }
    }
}

void EmergencyChoices::select(int index)
{
    if (index >= 0 && index < m_items.size())
        m_selected = index;
}

void EmergencyChoices::setPersonalText(const QString &text)
{
    m_personalText = text;
    m_keepSOnAccept = false;
    setPersonalItem(text, NumericValue::to<qint32>(text).value_or(0));
    m_selected = Personale;
}

void EmergencyChoices::accept()
{
    if (m_selected == Personale && m_keepSOnAccept)
        return;
    if (m_selected >= 0 && m_selected < m_items.size())
        m_SS = QString::number(m_items[m_selected].data);
}

void EmergencyChoices::setPersonalItem(const QString &text, qint32 data)
{
    const Item item { QStringLiteral("Personal. (") + text + QLatin1Char(')'), data };
    if (m_items.size() > Personale)
        m_items[Personale] = item;
    else
        m_items.append(item);
}
