#pragma once

#include <QString>

// The name of the user this process runs as, from the system's account
// database (not from the environment, which a caller sets as it likes);
// "?" when the system tells none.
QString systemUserName();
