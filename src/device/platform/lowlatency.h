#pragma once

#include <QtGlobal>

// Asks the serial driver to hand received bytes over at once instead of
// gathering them first (a one-byte reply would otherwise wait for the driver's
// timer). handle is the open port's native handle (QSerialPort::handle()).
// False when the driver refuses or has no such setting; the port works anyway.
bool requestLowLatency(qintptr handle);
