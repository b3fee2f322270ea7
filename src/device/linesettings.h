#pragma once

#include <QSerialPort>
#include <QString>
#include <optional>

// The line settings text of a port object, "baud,parity,data,stop":
//   baud    a positive whole number of bit/s
//   parity  N none, E even, O odd, M mark, S space (either case)
//   data    5 to 8
//   stop    1, 1.5 or 2
// Blanks around a field are allowed; anything else makes the whole text invalid.
struct LineSettings {
    qint32 baudRate = 115200;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // What both port objects are set to: the device speaks 115200 8N1 only.
    static QString deviceLine() { return QStringLiteral("115200,N,8,1"); }

    static std::optional<LineSettings> parse(const QString &text);
    // The canonical text, e.g. "115200,N,8,1".
    QString toString() const;
};
