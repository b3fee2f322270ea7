#pragma once

#include <QString>

// The system name of port number n (COMn), as QSerialPort opens it. appDir is the
// application folder; some platforms look there for their own port names.
QString portSystemLocation(int number, const QString &appDir);
