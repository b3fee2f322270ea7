#include "emergencychoices.h"

#include "base/numericvalue.h"

void EmergencyChoices::Carica(const QString &S)
{
    m_SS = S;
    // A value beyond the 16 bits the current number is compared in can match
    // no region: it stands as the personal item with value 0.
    const std::optional<qint16> n = NumericValue::to<qint16>(S);
    m_items = {
        { QStringLiteral("11x - Europa"), 11 },
        { QStringLiteral("911 - USA"), 911 },
        { QStringLiteral("999 - UK"), 999 },
    };
    setPersonalItem(S, n.value_or(0));
    m_personalText = S;
    m_selected = Personale;
    if (n) {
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
    setPersonalItem(text, NumericValue::to<qint32>(text).value_or(0));
    m_selected = Personale;
}

void EmergencyChoices::accept()
{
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
