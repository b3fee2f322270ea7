#pragma once

#include "rights/rightstables.h"

#include <QString>

// The messages of the device operations that no language file carries. Like the
// other fixed texts of the window they are given in Italian and in English.
namespace DeviceMessages {

// The upload refuses to start: what would be wrong in the image, and where.
// name is the entry's name; riga the row that does not fit when the list is too long.
QString badRights(const RightsTables::ImageProblem &problem, const QString &name, int riga);

// The device took no frame of the upload for `seconds`, and the upload stopped.
QString uploadGivenUp(int seconds);

// The PC clock reads a year the device cannot hold.
QString clockOutOfRange(int year);

// The port could not be opened: the message of the language file (MessErrSer,
// wrapped at 55) and the port's own reason, which names the port.
QString portUnavailable(const QString &messErrSer, const QString &portError);

// The serial line failed in the middle of an operation.
QString lineFailed(const QString &detail);

// A title for the messages above (not localised: "Errore", as the answer timeout's).
QString errorTitle();

} // namespace DeviceMessages
