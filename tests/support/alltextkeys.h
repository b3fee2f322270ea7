/*
 * Collects the keys of nine key types into one TextKey list, type by type, so a test can walk the
 * texts in a single loop.
 */
#pragma once

#include "app/widgets/appkeys.h"
#include "archive/archivekeys.h"
#include "ctl/ctlkeys.h"
#include "device/devicekeys.h"
#include "lang/langkeys.h"
#include "register/registerkeys.h"
#include "rights/rightskeys.h"
#include "settings/settingskeys.h"
#include "viewer/viewerkeys.h"

#include <QList>

// Every folder's texts, for the tests of the language files.
template<typename Key> void appendTextKeys(QList<TextKey> &keys)
{
    // The default key only selects the textTable() overload. Key values must run from 0 without
    // gaps, since each index is converted to a key.
    const int count = int(textTable(Key {}).names.size());
    for (int i = 0; i < count; ++i)
        keys.append(TextKey(Key(i)));
}

inline QList<TextKey> allTextKeys()
{
    QList<TextKey> keys;
    appendTextKeys<LangKey>(keys);
    appendTextKeys<RightsKey>(keys);
    appendTextKeys<DeviceKey>(keys);
    appendTextKeys<RegisterKey>(keys);
    appendTextKeys<ArchiveKey>(keys);
    appendTextKeys<ViewerKey>(keys);
    appendTextKeys<SettingsKey>(keys);
    appendTextKeys<CtlKey>(keys);
    appendTextKeys<AppKey>(keys);
    return keys;
}
