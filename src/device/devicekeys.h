/*
 * Pairs each key with its English text in one list, which VOCARD_TEXT_TABLE takes to make
 * DeviceKey. The functions of DeviceMessages look a text up by its key and fill the numbered
 * markers by position. A new wording may move the markers but must keep their meaning: in
 * MessInvioNonEseguito %6 takes one of the three reason texts that follow it.
 */
#pragma once

#include "lang/textkey.h"

// The texts of this folder, by the names the language files give them (see ExtraTexts).
#define VOCARD_DEVICE_KEYS(X)                                                                      \
    X(MessInvioNonEseguito, "Upload not started: entry \"%1\" (%2), list %3 (%4), row %5: %6")     \
    X(MessNumeroTroppoLungo, "the number has more than 15 symbols.")                               \
    X(MessSimboloNonValido, "the number holds a character other than 0-9, *, #, A, B, C.")         \
    X(MessElencoTroppoLungo, "the list needs %1 digits, at most 512 fit.")                         \
    X(MessInvioInterrotto, "Upload stopped: the device has taken no data for %1 seconds.")         \
    X(MessOrologioFuoriAnni,                                                                       \
        "The PC clock reads the year %1: the device takes only the years 1980 to 2235. The clock " \
        "was not set.")                                                                            \
    X(MessLineaInterrotta, "The serial line failed (%1).")                                         \
    X(NomeOpInvio, "upload")                                                                       \
    X(NomeOpOrologio, "clock")                                                                     \
    X(NomeOpAzzera, "reset")                                                                       \
    X(NomeOpAcquisizione, "download")                                                              \
    X(NomeOpRicerca, "port scan")

// DeviceMessages names these keys in its code, so a key renamed in the list must be renamed there
// too.
VOCARD_TEXT_TABLE(DeviceKey, VOCARD_DEVICE_KEYS)
