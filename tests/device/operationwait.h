#pragma once

#include "device/deviceoperation.h"

#include <QSignalSpy>
#include <functional>

// Calls start and waits, at most ms, for the operation's ending: its outcome, or
// Busy when it did not end in time.
inline OperationOutcome waitForEnding(
    DeviceOperation &op, const std::function<void()> &start, int ms = 5000)
{
    QSignalSpy finished(&op, &DeviceOperation::finished);
    start();
    if (finished.isEmpty() && !finished.wait(ms))
        return OperationOutcome::Busy;
    return finished.at(0).at(0).value<OperationOutcome>();
}
