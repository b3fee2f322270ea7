#pragma once

#include "device/operationfeedback.h"

#include <QList>
#include <QString>

// What vocardctl returns, so a script can tell the failures apart. The values
// are part of the tool's interface: add new ones at the end, never renumber.
enum class CtlExit : int {
    Success = 0,
    Failure = 1, // anything the codes below do not cover
    BadArguments = 2, // unknown command or option, a value out of range, reset without --yes
    PortError = 3, // the port cannot be opened, or the line failed
    DeviceSilent = 4, // the device did not answer in time
    DeviceRefused = 5, // the device answered, but did not accept
    FileError = 6, // a file cannot be read or written
    BadRights = 7, // the rights would give a wrong device image; nothing was sent
    BadClock = 8, // the PC clock lies outside the years the device can hold
    ArchiveFailed = 9, // the call archive cannot be opened, read or written
    AlertsOpen = 10, // archive alerts: alerts are left unacknowledged
    LogAltered = 11, // archive audit --verify: a line of the access log was altered
};

struct CtlExitDescription {
    CtlExit code;
    QString text;
};

// Every exit code with the line --help shows for it.
const QList<CtlExitDescription> &ctlExitDescriptions();

// The exit code for the way a device operation ended.
CtlExit exitFor(OperationOutcome outcome);
