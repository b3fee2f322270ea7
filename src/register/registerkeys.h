#pragma once

#include "lang/textkey.h"

// The texts of this folder, by the names the language files give them (see ExtraTexts).
#define VOCARD_REGISTER_KEYS(X)                                                                    \
    X(MessFileNonCreato, "The file '%1' cannot be created.")                                       \
    X(MessFileNonScritto, "The file '%1' could not be written: download stopped.")                 \
    X(MessSpazioFinito, "No room left on '%1' for the file '%2': download stopped.")               \
    X(MessNessunRecord, "The device has sent no record for %1 seconds: download stopped.")         \
    X(MessRispostaNonValida, "Invalid device answer (address %1h lies before the register)")       \
    X(MessAcqRifiutata, "Download refused: another device operation is under way (%1)")            \
    X(MessRicevutoResta, "What was received is kept in '%1' and '%2'")                             \
    X(MessRecordIdentici,                                                                          \
        "Records %1 and %2 are identical: two identical calls in a row, both exported")            \
    X(MessRecordRipetuto,                                                                          \
        "Record %1 came again after the line was silent: taken as sent again. If the register "    \
        "holds two identical calls in a row, record %2 is missing from the export")                \
    X(MessRecordRicevuti, "Records received: %1 of %2")

VOCARD_TEXT_TABLE(RegisterKey, VOCARD_REGISTER_KEYS)
