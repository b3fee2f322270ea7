/*
 * Asks Windows for the account name and cuts the terminating null that size counts.
 */
#include "base/platform/systemuser.h"

#include <windows.h>

QString systemUserName()
{
    wchar_t name[257];
    DWORD size = sizeof name / sizeof name[0];
    if (::GetUserNameW(name, &size) && size > 1)
        return QString::fromWCharArray(name, int(size - 1));
    return QStringLiteral("?");
}
