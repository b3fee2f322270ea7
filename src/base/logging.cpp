/*
 * Defines the logging categories with a warning threshold, so debug messages stay silent until a
 * filter rule such as the one in enableAll() lets them through.
 */
#include "base/logging.h"

#include <QStringList>

Q_LOGGING_CATEGORY(lcApp, "vocard.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLang, "vocard.lang", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRights, "vocard.rights", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDevice, "vocard.device", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLine, "vocard.line", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRegister, "vocard.register", QtWarningMsg)
Q_LOGGING_CATEGORY(lcArchive, "vocard.archive", QtWarningMsg)

namespace VocardLogging {

void enableAll()
{
    QLoggingCategory::setFilterRules(QStringLiteral("vocard.*.debug=true"));
}

QString hexBytes(const QByteArray &bytes)
{
    // The bytes 0x0a 0xff give "0A FF".
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

} // namespace VocardLogging
