#pragma once

#include "base/dialogs.h"

#include <QString>

// The message shown when an operation cannot open its port: MessErrSer wrapped
// at 55, OK only, no title of its own.
void ErrorePortaSer(Dialogs &dialogs, const QString &MessErrSer);
