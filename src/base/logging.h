#pragma once

#include <QLoggingCategory>

// One category per subsystem, silent by default: vocardctl --verbose turns
// them on, the window QT_LOGGING_RULES (for example
// QT_LOGGING_RULES="vocard.line.debug=true" traces every byte on the wire).
// vocardctl's own messages go to standard error anyway: it has none.
Q_DECLARE_LOGGING_CATEGORY(lcApp) // vocard.app: start-up, settings, shut-down
Q_DECLARE_LOGGING_CATEGORY(lcLang) // vocard.lang: language files
Q_DECLARE_LOGGING_CATEGORY(lcRights) // vocard.rights: rights files
Q_DECLARE_LOGGING_CATEGORY(lcDevice) // vocard.device: ports and device operations
Q_DECLARE_LOGGING_CATEGORY(lcLine) // vocard.line: every byte to and from the device
Q_DECLARE_LOGGING_CATEGORY(lcRegister) // vocard.register: the register download
Q_DECLARE_LOGGING_CATEGORY(lcArchive) // vocard.archive: the call archive

namespace VocardLogging {
// Turns every category's debug messages on (vocardctl --verbose).
void enableAll();
// The bytes as hexadecimal pairs, for the wire trace.
QString hexBytes(const QByteArray &bytes);
} // namespace VocardLogging
