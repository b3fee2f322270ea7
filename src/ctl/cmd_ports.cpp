/*
 * Scans for ports with one port object from the session and prints the text of each item found.
 */
#include "ctl/commands.h"
#include "ctl/session.h"
#include "device/portscan.h"
#include "device/qtserialportobject.h"

#include <QCoreApplication>

// The ports that can be opened, as the window's scan finds them.
CtlCommand portsCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("ports");
    c.description = QStringLiteral(
        "Lists the ports COM1 to COM16 that can be opened, one per line on standard output\n"
        "(the ports the window offers).");
    c.run = [](CtlRun &run) {
        const auto port = run.session.makePort();
        // The callback lets Qt handle waiting events during the scan.
        const PortList list
            = ScansionePorteEsistenti(*port, 0, false, [] { QCoreApplication::processEvents(); });
        for (const PortListItem &item : list.items)
            CtlConsole::output(item.text);
        // Finding no port is no failure: nothing is printed and the code is still Success.
        return CtlExit::Success;
    };
    return c;
}
