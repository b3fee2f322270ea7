#pragma once

#include "device/operationfeedback.h"
#include "settings/secretstore.h"

#include <functional>

class DeviceOperation;
class OperationFeedback;

// The top of vocardctl: connects an operation's log lines and progress to the
// console, calls start (which starts the operation), and runs the event loop
// until the operation reports finished(). Its alerts and the detail of a failure
// go to standard error. An operation that ends inside start() is caught as well.
OperationOutcome runToEnd(
    DeviceOperation &operation, OperationFeedback &feedback, const std::function<void()> &start);

// Runs the event loop until the store answers the call (at most a minute: a
// store that never answers is one that cannot be reached).
SecretStore::Result waitForSecret(const std::function<void(SecretStore::Done)> &call);
