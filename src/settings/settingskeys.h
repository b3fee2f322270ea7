/*
 * Lists the settings texts once, as pairs of a key and its English wording, and makes SettingsKey
 * from that list.
 */
#pragma once

#include "lang/textkey.h"

// The texts of this folder, by the names the language files give them (see ExtraTexts).
#define VOCARD_SETTINGS_KEYS(X)                                                                    \
    X(MessImpostazioniNonSalvate, "The settings could not be saved to '%1'.")                      \
    X(ColSito, "Site")                                                                             \
    X(ColPorta, "Port")                                                                            \
    X(ColUltimoScarico, "Last download")                                                           \
    X(ColUltimoInvio, "Last upload of rights")                                                     \
    X(ColFileDiritti, "Rights file")                                                               \
    X(ColOrologioImpostato, "Clock set")                                                           \
    X(ColChiamate30Giorni, "Calls (30 days)")

// A new text needs just one more X line above. The %1 in the first text is filled with the path by
// settingsNotSavedText(), so the wording has to keep it.
VOCARD_TEXT_TABLE(SettingsKey, VOCARD_SETTINGS_KEYS)
