#include "device/platform/lowlatency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

// The low-latency flag of the serial driver. Pseudo-terminals and some USB
// adapters do not know TIOCGSERIAL; they answer with an error.
bool requestLowLatency(qintptr handle)
{
    const int fd = int(handle);
    if (fd < 0)
        return false;
    serial_struct serial {};
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return false;
    if (serial.flags & ASYNC_LOW_LATENCY)
        return true;
    serial.flags |= ASYNC_LOW_LATENCY;
    return ::ioctl(fd, TIOCSSERIAL, &serial) == 0;
}
