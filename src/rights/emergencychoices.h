#pragma once

#include <QString>
#include <QVector>

// What the emergency-number dialog shows and hands back, without the window:
// four choices (three regions and a personal number), the selected one, and SS,
// the number returned as decimal text.
class EmergencyChoices {
public:
    struct Item {
        QString text;
        qint32 data;
    };

    static constexpr int Personale = 3;

    // Opens on the current text S: SS = S, item 3 built from S with its value,
    // and the first choice whose number equals the 16-bit value of S selected.
    void Carica(const QString &S);

    // The operator's choice in the list.
    void select(int index);
    // The personal number typed: item 3 rebuilt from it and selected.
    void setPersonalText(const QString &text);
    // OK: SS becomes the number of the selected choice.
    void accept();

    const QVector<Item> &items() const { return m_items; }
    int selected() const { return m_selected; }
    bool personalVisible() const { return m_selected == Personale; }
    QString personalText() const { return m_personalText; }
    QString SS() const { return m_SS; }

private:
    void setPersonalItem(const QString &text, qint32 data);

    QVector<Item> m_items;
    int m_selected = -1;
    QString m_personalText;
    QString m_SS;
    bool m_keepSOnAccept = false;
};
