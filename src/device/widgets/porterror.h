#pragma once

#include "base/dialogs.h"

#include <QString>

// The message shown when an operation cannot open its port
// (DeviceMessages::portUnavailable): OK only, no title of its own.
void ErrorePortaSer(Dialogs &dialogs, const QString &message);
