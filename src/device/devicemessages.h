#pragma once

#include "rights/rightstables.h"

#include <QString>

class ExtraTexts;

// The messages of the device operations that the 71 lines of a language file
// do not carry, in the language of texts.
namespace DeviceMessages {

// The upload refuses to start: what would be wrong in the image, and where.
// name is the entry's name; riga the row that does not fit when the list is too long.
QString badRights(const RightsTables::ImageProblem &problem, const QString &name, int riga,
    const ExtraTexts &texts);

// The device took no frame of the upload for `seconds`, and the upload stopped.
QString uploadGivenUp(int seconds, const ExtraTexts &texts);

// The PC clock reads a year the device cannot hold.
QString clockOutOfRange(int year, const ExtraTexts &texts);

// The port could not be opened: the message of the language file (MessErrSer,
// wrapped at 55) and the port's own reason, which names the port.
QString portUnavailable(const QString &messErrSer, const QString &portError);

// The serial line failed in the middle of an operation.
QString lineFailed(const QString &detail, const ExtraTexts &texts);

// The operation a name of OperationName stands for, as the operator reads it.
QString operationName(const QString &name, const ExtraTexts &texts);

// A title for the messages above (not localised: "Errore", as the answer timeout's).
QString errorTitle();

} // namespace DeviceMessages
