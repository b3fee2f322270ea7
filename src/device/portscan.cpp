#include "portscan.h"

PortList ScansionePorteEsistenti(SerialPort &OggPorta, quint8 NumPortaPrecedente, bool UsaTutte,
    const std::function<void()> &yield)
{
    const auto pause = [&yield] {
        if (yield)
            yield();
    };
    const int portBefore = OggPorta.commPort();

    PortList result;
    for (int n = 1; n <= 16; ++n) {
        OggPorta.setCommPort(n);
        pause();
        OggPorta.close();
        pause();
        const bool opened = OggPorta.open();
        pause();
        if (UsaTutte || opened) {
            if (n == NumPortaPrecedente)
                result.selected = int(result.items.size());
            result.items.append({ QStringLiteral("COM") + QString::number(n), n });
            OggPorta.close();
            pause();
        }
    }
    // When nothing is listed nothing gets selected, and the object must then still
    // carry the port it had; otherwise the selection gives it its port anyway.
    OggPorta.setCommPort(portBefore);
    return result;
}
