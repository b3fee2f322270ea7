/*
 * Pairs each key of the window's texts with its English wording in one macro list, so that a key
 * and its text cannot drift apart. Form1 and DevicePicker look the texts up by key through
 * ExtraTexts::text(). Markers such as %1 and %2 are filled by the caller with QString::arg():
 * MessElencoIlleggibile takes the list's path first and the error second. Some texts depend on
 * where they are shown: PulsAcquisisciSvuota and PulsSvuotaSenza are choices 0 and 1 under
 * MessSvuotaScelta, and MessAcqNonCompletata starts in lower case because it is put inside another
 * message.
 */
#pragma once

#include "lang/textkey.h"

// The texts of this folder, by the names the language files give them (see ExtraTexts).
#define VOCARD_APP_KEYS(X)                                                                         \
    X(PulsArchivio, "Call archive")                                                                \
    X(MessSvuotaScelta,                                                                            \
        "Every call stored in the register of the device will be deleted. The device cannot tell " \
        "which calls came after the last download: to lose none, download them to the call "       \
        "archive first and clear the register right after.")                                       \
    X(PulsAcquisisciSvuota, "Download to the archive, then clear")                                 \
    X(PulsSvuotaSenza, "Clear without a download")                                                 \
    X(MessNonSvuotatoAcq, "The register was not cleared: the download did not complete.")          \
    X(MessNonSvuotatoArch,                                                                         \
        "The register was not cleared: the calls could not be put in the call archive.")           \
    X(TitoloInvioDiritti, "Rights upload")                                                         \
    X(MessInviaDiritti, "Upload these rights to the device?")                                      \
    X(PulsInvia, "Upload")                                                                         \
    X(MessDirittiNonArchiviati,                                                                    \
        "The rights were uploaded, but they are not in the call archive: %1")                      \
    X(MessNomiNonArchiviati, "The entry names are not in the call archive: %1")                    \
    X(MessArchiviazione, "Putting the calls in the call archive...")                               \
    X(MessAcqNonCompletata, "the download did not complete")                                       \
    X(ColDiffVoce, "Entry")                                                                        \
    X(ColDiffElenco, "List")                                                                       \
    X(ColDiffAggiunti, "Numbers added")                                                            \
    X(ColDiffTolti, "Numbers removed")                                                             \
    X(MessRegistroAvviso,                                                                          \
        "The operation was done, but the access log of the call archive was not written: %1")      \
    X(PulsSalvaDispositivo, "Save device")                                                         \
    X(PulsDispositivi, "Devices...")                                                               \
    X(PulsRicordaCodice, "Remember the code")                                                      \
    X(NomeDispositivoImpostazioni, "(the settings' device)")                                       \
    X(MessElencoIlleggibile, "The device list %1 cannot be read (%2); it is left out.")            \
    X(MessElencoNonScritto, "The device list %1 cannot be written (%2).")                          \
    X(MessCodiciNonRaggiungibili,                                                                  \
        "%1: the system's store of access codes cannot be reached (%2): type the code.")           \
    X(MessNomeDispositivo, "Name of the device in the list:")                                      \
    X(MessDispositivoEsiste, "The device list already holds %1.")                                  \
    X(MessDispositivoSalvato, "Device %1 saved in the device list.")                               \
    X(MessCodiceRicordato, "The access code of %1 is kept by the system.")                         \
    X(MessCodiceNonRicordato,                                                                      \
        "The system cannot keep the access code of %1 (%2): type it each time.")                   \
    X(TitoloDispositivi, "Devices")                                                                \
    X(MessPortaNonElencata, "The port %1 of the device is not in the port list: choose the port.") \
    X(MessOrologioNonAnnotato,                                                                     \
        "The clock was set, but the call archive did not note it for the list of devices: %1")

// Turns the list into the AppKey names. Each row but the last must end in a backslash, so a row
// added at the end needs one put after the row before it. A // comment between the rows would
// swallow all that follow, since the lines are joined before comments are removed. A long text is
// split into adjacent literals that the compiler joins: the blank at a break belongs inside the
// quotes, and a comma there would make another macro argument. A wording that loses its %1 loses
// the value too, as QString::arg() then finds no marker to replace.
VOCARD_TEXT_TABLE(AppKey, VOCARD_APP_KEYS)
