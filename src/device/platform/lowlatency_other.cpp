#include "device/platform/lowlatency.h"

// Windows keeps the setting in the driver's port settings, outside the program:
// Device Manager -> the port -> Port Settings -> Advanced -> Latency Timer (1 ms
// for FTDI adapters). Elsewhere there is no such setting to ask for.
bool requestLowLatency(qintptr handle)
{
    (void)handle;
    return false;
}
