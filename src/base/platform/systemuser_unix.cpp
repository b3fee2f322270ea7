/*
 * Looks up the effective user id in the password database and decodes the name found from the
 * local 8-bit encoding.
 */
#include "base/platform/systemuser.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString systemUserName()
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("?");
}
