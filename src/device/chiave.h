#pragma once

#include "device/serialport.h"

#include <QByteArray>
#include <QString>

// The command byte that ends a command block: what the device is to do next.
namespace DeviceCommand {
constexpr quint8 DownloadRegister = 0; // Acquisisci, on MSComm1
constexpr quint8 UploadRights = 1; // InvNum, on MSComm2
constexpr quint8 ClearRegister = 2; // PulsAzzReg, on MSComm2
constexpr quint8 SetClock = 3; // TrasmORA, on MSComm2
} // namespace DeviceCommand

// The command block for access code `code` and command byte Comando: the 16
// preamble bytes (DeviceProfile), one byte per code character (its digit value,
// 0 for a character that is not a digit), then Comando. 16 + L + 1 bytes.
QByteArray GenChiave(quint8 Comando, const QString &code, const QByteArray &preamble);

// The command block kept by the main window: rebuilt by every command before it is
// sent, holding its last contents in between. What is sent is exactly the block
// that was built, so a code edited meanwhile cannot mix into it.
class Chiave {
public:
    explicit Chiave(const QByteArray &preamble)
        : m_preamble(preamble)
    {
    }

    const QByteArray &GenChiave(quint8 Comando, const QString &code);
    const QByteArray &bytes() const { return m_bytes; }
    // Tells port that the block built last is what it writes next, so its
    // trace of the line never shows the access code.
    void hideCodeInTrace(SerialPort &port) const
    {
        port.hideInTrace(int(m_preamble.size()), int(m_bytes.size() - m_preamble.size() - 1),
            int(m_bytes.size()));
    }
    const QByteArray &preamble() const { return m_preamble; }

private:
    QByteArray m_preamble;
    QByteArray m_bytes;
};

// One run of the TextPass change rule for the text the box now holds.
struct TextPassChange {
    QString text; // what the box must hold; a change re-runs the rule
    bool beep = false;
    QString lengthLabel; // LungPa: "[n]", n the length of the text the rule saw
};

// The access code holds at most 7 characters and must end in a digit: a text that
// is longer, empty, or whose last character is not "0".."9" loses its last character
// (an empty text stays empty) and the box beeps. Only the last character is tested.
TextPassChange TextPassChanged(const QString &text);
