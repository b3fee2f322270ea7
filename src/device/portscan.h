#pragma once

#include "device/serialport.h"

#include <QList>
#include <QString>
#include <functional>

// One item of the port list ScegliPorta: text "COMn", data n.
struct PortListItem {
    QString text;
    int number = 0;

    bool operator==(const PortListItem &o) const { return text == o.text && number == o.number; }
};

// What a scan found: the items in ascending port order, and the position to select
// (the previous port's position, else 0; 0 also when the list is empty).
struct PortList {
    QList<PortListItem> items;
    int selected = 0;
};

// Probes COM1 to COM16 with OggPorta and lists the ones that open (all 16 with
// UsaTutte, each still opened and closed once). yield runs after every port action,
// so window events and timers go on during the scan. OggPorta is left closed, with
// the port number it had before.
PortList ScansionePorteEsistenti(SerialPort &OggPorta, quint8 NumPortaPrecedente, bool UsaTutte,
    const std::function<void()> &yield);
