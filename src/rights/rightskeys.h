#pragma once

#include "lang/textkey.h"

// The texts of this folder, by the names the language files give them (see ExtraTexts).
#define VOCARD_RIGHTS_KEYS(X)                                                                      \
    X(MessMaxSimboli, "At most %1 symbols per number.")                                            \
    X(MessNomeInizio, "A name cannot begin with \"%1\".")                                          \
    X(MessNomeCaratteri, "The name holds characters a rights file cannot store.")                  \
    X(MessNomeACapo, "A name cannot hold line breaks or tabs.")                                    \
    X(MessCambioNumUtenti,                                                                         \
        "Changing the number of users loses the names and rights not saved. Go on?")               \
    X(NomeDiffPrefissi, "prefixes")                                                                \
    X(NomeDiffPreselezioni, "preselection codes")

VOCARD_TEXT_TABLE(RightsKey, VOCARD_RIGHTS_KEYS)
