#pragma once

#include <QList>
#include <QString>
#include <array>

// What the operator tells the system about the device on the parameters tab.
// The main window owns one of these for the whole run; the settings file loads
// and stores everything but AnnoDati.
class DeviceParams {
public:
    // One item of a drop-down list: the text shown and the number it stands for.
    struct ListItem {
        QString text;
        int data = 0;
    };

    quint8 NumUtenti = 8;
    bool Modello14 = false;
    quint8 ByteConfig = 0;
    // Year given to downloaded records; the record decoder advances it at each
    // new year. 0 until the year list is first filled.
    qint16 AnnoDati = 0;

    // 8, 16 and 32 users, each as the number, a blank and the word for users.
    static QList<ListItem> numUtentiItems(const QString &utenti);
    // Position of Precedente among 8, 16, 32, or 0 (8 users) when it is none of them.
    static int numUtentiPosition(quint8 Precedente);

    // The 16 years from Primo down to Primo - 15, newest first.
    static QList<ListItem> yearItems(qint16 Primo);

    // Bit n of the result is bits[n].
    static quint8 byteConfigFromBits(const std::array<bool, 8> &bits);
    // " Config1 = A5h ": the title of the configuration bit frame.
    static QString config1Caption(quint8 value);
    // "Config1 = A5h": the log line written at each change of a bit.
    static QString config1LogLine(quint8 value);
};
