/*
 * Holds the messages as one list macro, each entry pairing a key with its English text, and hands
 * that list to VOCARD_TEXT_TABLE under the name CtlKey. Code names a message by its key, as
 * console.cpp does with CtlKey::CtlRispostaSi, and gets the wording from the table in force. Since
 * key and text sit in one entry, neither can be added without the other. The list is a single
 * preprocessor line: each line but the last must end in a backslash, and a // comment inside it
 * would swallow the entries that follow.
 */
#pragma once

#include "lang/textkey.h"

// The texts of this folder, by the names the language files give them (see ExtraTexts).
#define VOCARD_CTL_KEYS(X)                                                                         \
    X(CtlVediAiuto, "vocardctl: %1 (see --help)")                                                  \
    X(CtlAvvisoPassword,                                                                           \
        "vocardctl: warning: a password given in --%1 can be seen by other users of this machine " \
        "(in the list of running programs); keep it in a service file (service=NAME, "             \
        "~/.pg_service.conf), in the password file ~/.pgpass, or in the environment variable "     \
        "PGPASSWORD")                                                                              \
    X(CtlAvvisoCodice,                                                                             \
        "vocardctl: warning: an access code given on the command line can be seen by other users " \
        "of this machine (in the list of running programs); use --code - to type it, or to pass "  \
        "it on standard input")                                                                    \
    X(CtlCodiceRichiesta, "Access code: ")                                                         \
    X(CtlNonCartella, "--app-dir: %1 is not a folder")                                             \
    X(CtlPortaNumero, "--port: %1 is not a port number 1 to 255")                                  \
    X(CtlPortaNonValida, "--port: %1 is neither a port number, COMn, nor a device path")           \
    X(CtlCodiceMancante, "--code -: no access code on standard input")                             \
    X(CtlCodiceCifre, "--code: the access code is 0 to 7 digits")                                  \
    X(CtlUtenti, "--users: the number of users is 8, 16 or 32")                                    \
    X(CtlModelli, "--model14 and --older exclude each other")                                      \
    X(CtlConfig, "--config: the configuration byte is 0 to 255 or 0x00 to 0xFF")                   \
    X(CtlTempo, "a time is a whole number of milliseconds above 0")                                \
    X(CtlArchivioFile, "--archive: give the archive file")                                         \
    X(CtlDaiDevice, " (or give --device)")                                                         \
    X(CtlAttesaMinuti, "--archive-wait: a whole number of minutes")                                \
    X(CtlLinguaFile, "--lang: give a language file, or the name of one in the Languages folder")   \
    X(CtlLinguaIlleggibile, "vocardctl: the language file %1 cannot be read")                      \
    X(CtlAnno, "--year: a year from %1 to %2")                                                     \
    X(CtlImportaAnno, "archive import needs --year: the year of the dump's first record")          \
    X(CtlNienteImportato, "vocardctl: %1; nothing was imported.")                                  \
    X(CtlConferma, "vocardctl: %1; confirm it with --yes")                                         \
    X(CtlNumeroGruppo, "%1: a batch number as listed")                                             \
    X(CtlAcqNonCompletata, "The download did not complete: nothing archived%1.")                   \
    X(CtlRegistroNonSvuotatoAnche, ", the register was not cleared")                               \
    X(CtlRegistroNonSvuotato, "The register was not cleared.")                                     \
    X(CtlConfermaAzzera,                                                                           \
        "vocardctl: reset deletes every call of the device register; confirm it with --yes")       \
    X(CtlDirittiNonArchiviati, "The rights were uploaded, but not archived: %1")                   \
    X(CtlRispostaSi, "(yes: --yes was given)")                                                     \
    X(CtlRispostaNo, "(no: --yes was not given)")                                                  \
    X(CtlNessunaScelta, "(none chosen: vocardctl makes no choice)")                                \
    X(CtlArchivioIlleggibile, "vocardctl: the call archive %1 cannot be read: %2.")                \
    X(CtlFileNonScritto, "vocardctl: the file %1 cannot be written (%2).")                         \
    X(CtlRapportoScritto, "%1 calls, report written to %2")                                        \
    X(CtlChiamateEsportate, "%1 calls exported to %2")                                             \
    X(CtlDate, "--%1: a date YYYY-MM-DD or YYYY-MM-DDThh:mm")                                      \
    X(CtlDaDopoA, "--from comes after --to")                                                       \
    X(CtlUtente, "--user: a user number from 0 to 254")                                            \
    X(CtlCategorieDa, "The call archive %1 now has the categories of %2.")                         \
    X(CtlCategorieScritte, "Wrote the categories of %1 to %2.")                                    \
    X(CtlCategorieNonScritte, "vocardctl: the categories file %1 cannot be written (%2).")         \
    X(CtlSostituisciCategorie, "--replace puts the categories of %1 in place of the archive's")    \
    X(CtlNessunGruppoArch, "vocardctl: the call archive %1 holds no batch %2.")                    \
    X(CtlGruppoTolto, "Took %1 out of the call archive %2.")                                       \
    X(CtlTogliGruppo, "remove-batch takes %1 out of the archive")                                  \
    X(CtlGruppoDescr, "batch %1 (%2 of device \"%3\", %4 calls added%5)")                          \
    X(CtlUnImport, "an import")                                                                    \
    X(CtlUnaAcq, "a download")                                                                     \
    X(CtlNessunGruppoIn, "vocardctl: there is no batch %1 in %2.")                                 \
    X(CtlGruppoTrattenuto, "batch %1 (%2 records of device \"%3\")")                               \
    X(CtlEliminaGruppo, "--drop deletes %1 for good")                                              \
    X(CtlGruppoEliminato, "Dropped %1.")                                                           \
    X(CtlInviaGruppo, "--retry sends %1 to the call archive now")                                  \
    X(CtlNessunTrattenuto, "No records are kept back (%1).")                                       \
    X(CtlTrattenutiIn, "Batches kept back in %1:")                                                 \
    X(CtlRigaTrattenuto, "%1 records of device \"%2\" for %3, kept %4")                            \
    X(CtlMessoDaParte, "set aside")                                                                \
    X(CtlInAttesa, "waiting")                                                                      \
    X(CtlArchivioIgnoto, "an archive not noted")                                                   \
    X(CtlTrattenutiNota,                                                                           \
        "Waiting batches go with the next download to their archive; --retry N sends one now, "    \
        "--drop N deletes it (with --yes).")                                                       \
    X(CtlCopiaStesso, "archive copy: --from and --to name the same archive")                       \
    X(CtlCopiaIn, "Copying %1 into %2")                                                            \
    X(CtlCopiaSenzaFile, "archive copy takes no file: --source and --target name the archives")    \
    X(CtlCopiaDaA,                                                                                 \
        "archive copy needs --source and --target: a SQLite file, postgresql://... or "            \
        "service=NAME")                                                                            \
    X(CtlCopiaNomeVecchio,                                                                         \
        "vocardctl: warning: archive copy --%1 is now --%2; the old name will go")                 \
    X(CtlCopiaNonEntrambe, "archive copy: --%1 or --%2, not both")                                 \
    X(CtlArchSenzaFile, "archive %1 takes no file")                                                \
    X(CtlAzioneIgnota, "%1 has no command %2; its commands are %3")                                \
    X(CtlNonPrende, "%1 does not take --%2")                                                       \
    X(CtlRetryODrop, "archive pending: --retry or --drop, not both")                               \
    X(CtlNumeroGruppoManca, "archive remove-batch needs the batch's number")                       \
    X(CtlArchFile, "archive %1 needs a file")                                                      \
    X(CtlRegistroNonAnnotato,                                                                      \
        "vocardctl: warning: this export was not noted in the access log: %1.")                    \
    X(CtlRigheRegistro, "%1 lines of the access log of %2 written to %3")                          \
    X(CtlRegistroIntegro,                                                                          \
        "The access log of %1: %2 lines, each following from the one before; none was changed, "   \
        "removed or put in.")                                                                      \
    X(CtlRegistroNonConcatenate,                                                                   \
        "%1 older lines were written before the log was chained and cannot be checked.")           \
    X(CtlRegistroAlterato,                                                                         \
        "vocardctl: the access log of %1 was altered: line %2 (%3, %4) does not follow from the "  \
        "line before it: it was changed, or a line before it was removed or put in.")              \
    X(CtlRuoliSqlite,                                                                              \
        "vocardctl: the call archive %1 is a SQLite file, which has no roles: whoever may read "   \
        "the file reads all of it. Roles need an archive on a PostgreSQL server.")                 \
    X(CtlRuoliNonCreati,                                                                           \
        "vocardctl: the roles were not made (%1); run this as the login that owns the archive's "  \
        "tables.")                                                                                 \
    X(CtlRuoliSenzaDiritto,                                                                        \
        "vocardctl: the roles were not made (%1): this needs a login that owns the archive's "     \
        "tables and may make roles (the CREATEROLE right, or a superuser).")                       \
    X(CtlNonLeggeRegistro,                                                                         \
        "vocardctl: this login may not read the access log of %1: that is the right of the "       \
        "archive's auditor and owner.")                                                            \
    X(CtlRuoliCreati,                                                                              \
        "The roles %1, %2 and %3 now hold the rights of the call archive %4; grant one to each "   \
        "login (GRANT %2 TO name).")                                                               \
    X(CtlRuoliOpzioni, "archive roles: --print-sql or --apply")                                    \
    X(CtlMesi, "--%1: a number of months from 0 to %2, or never")                                  \
    X(CtlCifreMascherate, "--mask-digits: 3 or 4")                                                 \
    X(CtlSeparatore, "archive export: --separator takes ';', ',' or tab")                          \
    X(CtlPolTutto, "the whole archive")                                                            \
    X(CtlPolDispositivo, "device \"%1\"")                                                          \
    X(CtlPolIntere, "calls whole for %1 months, then masked (the last %2 digits deleted)")         \
    X(CtlPolMaiMascherate, "calls never masked (%1 digits hidden on screen)")                      \
    X(CtlPolConteggi, "only their counts per day after %1 months")                                 \
    X(CtlPolMaiCancellate, "never deleted")                                                        \
    X(CtlPolNessuna,                                                                               \
        "The call archive %1 has no retention policy: every call is kept whole for ever.")         \
    X(CtlPolDispositivoIgnoto,                                                                     \
        "vocardctl: archive policy: the archive %1 has no device \"%2\" (its devices: %3).")       \
    X(CtlPolCambierebbe,                                                                           \
        "the policy would change calls at once: the lines above; nothing was stored")              \
    X(CtlPolSalvata,                                                                               \
        "Applied at the next import or opening of the archive; archive retention shows what it "   \
        "will change.")                                                                            \
    X(CtlConsNessuna, "The call archive %1 has no retention policy: nothing to change.")           \
    X(CtlConsNessunaChiamata,                                                                      \
        "The call archive %1 holds no calls the retention policy reaches: nothing to change.")     \
    X(CtlConsFatto,                                                                                \
        "%1: %2 calls masked (last %3 digits), %4 calls deleted (their counts per day kept)")      \
    X(CtlConsDaFare,                                                                               \
        "%1: %2 calls to mask (last %3 digits), %4 calls to delete (their counts per day kept)")   \
    X(CtlConsNienteCambiato, "Nothing was changed; archive retention --apply does it.")            \
    X(CtlConsSoloApplica, "archive retention applies the stored policy; archive policy sets it")   \
    X(CtlPolCancellaOImposta, "archive policy: --clear or a setting, not both")                    \
    X(CtlNonLeggeChiamate,                                                                         \
        "vocardctl: this login may not read the calls of the call archive %1 (the server's roles " \
        "allow it the counts and the access log only).")                                           \
    X(CtlNonNumeriCompleti,                                                                        \
        "vocardctl: this login may not see full numbers in the call archive %1 (the server's "     \
        "roles let it read the calls with their last digits hidden); leave out --full-numbers.")   \
    X(CtlEsportNonAnnotata,                                                                        \
        "vocardctl: %1; nothing was written, as every export of calls is noted in the archive's "  \
        "access log.")                                                                             \
    X(CtlEsportSenzaRiga,                                                                          \
        "vocardctl: the archive's access log could not note this export (%1); it goes ahead, as "  \
        "its numbers are masked.")                                                                 \
    X(CtlAccessoNonAnnotato, "vocardctl: warning: the access log was not written: %1.")            \
    X(CtlRegoleIlleggibili, "vocardctl: the rules file %1 cannot be read (%2).")                   \
    X(CtlRegoleNonTesto, "it holds a NUL byte: it is no text file")                                \
    X(CtlRegoleInvariate, "vocardctl: %1; the rules were left as they were.")                      \
    X(CtlRegoleImpostate,                                                                          \
        "The call archive %1 now has the alert rules of %2; they apply to the calls archived "     \
        "from now on (alerts --recheck applies them to older ones).")                              \
    X(CtlElencoIlleggibile, "vocardctl: the device list %1 cannot be read (%2); it is left out.")  \
    X(CtlElencoNonScritto, "vocardctl: the device list %1 cannot be written (%2).")                \
    X(CtlCodiceNonValido,                                                                          \
        "vocardctl: the access code kept for %1 is not 0 to 7 digits; the default code is used.")  \
    X(CtlCodiciNonRaggiungibili,                                                                   \
        "vocardctl: %1: the system's store of access codes cannot be reached (%2); give the code " \
        "with --code - or as the service credential %3. The default code is used.")                \
    X(CtlDispositivoEsiste, "the device list already holds %1 (devices set changes it)")           \
    X(CtlDispositivoIgnoto, "no device %1 in the device list")                                     \
    X(CtlDispositivoAggiunto, "Device %1 added to %2.")                                            \
    X(CtlDispositivoAggiornato, "Device %1 changed in %2.")                                        \
    X(CtlDispositivoTolto, "Device %1 taken out of the device list.")                              \
    X(CtlCodiceNonTolto,                                                                           \
        "vocardctl: the access code of %1 could not be taken out of the system's store (%2).")     \
    X(CtlCodiceDimenticato, "The access code of %1 is no longer kept.")                            \
    X(CtlCodiceNonConservato,                                                                      \
        "vocardctl: the system cannot keep the access code of %1 (%2); give it with --code - or "  \
        "as a service credential.")                                                                \
    X(CtlCodiceConservato, "The access code of %1 is kept by the system.")                         \
    X(CtlOrologioNonAnnotato,                                                                      \
        "vocardctl: warning: the archive did not note the clock setting: %1.")                     \
    X(CtlPortaOccupata, "the port %1 is in use by another collection")                             \
    X(CtlRaccoltaInizio, "download on %1")                                                         \
    X(CtlRaccoltaInterrotta, "stopped before the end")                                             \
    X(CtlNessunElenco, "no device list (%1): add devices with vocardctl devices add")              \
    X(CtlEsitoOk, "done")                                                                          \
    X(CtlEsitoSvuotato, "done, register cleared")                                                  \
    X(CtlEsitoFallito, "failed (%1): %2")                                                          \
    X(CtlEsitoNonFinito, "did not finish")                                                         \
    X(CtlRaccoltaNonFinita, "vocardctl: not finished: %1.")                                        \
    X(CtlRaccoltaFermata, "vocardctl: the collection was stopped.")                                \
    X(ColNuoveInArchivio, "New in archive")                                                        \
    X(ColEsito, "Result")                                                                          \
    X(CtlNomiRiga, "The names are unchanged: line %1 of %2: %3")                                   \
    X(CtlNomiIlleggibili, "The names file %1 cannot be read: %2")                                  \
    X(CtlNomiImpostati, "The names of %1 taken from %2: %3 names.")                                \
    X(CtlImpAvanzamento, "[%1/%2] %3")                                                             \
    X(CtlImpNienteDaFare, "No file to import in %1.")                                              \
    X(CtlImpNonTrovato, "%1 is neither a file nor a folder.")

// The %1, %2 marks are filled with QString::arg, which replaces every occurrence of the lowest
// number left: CtlRuoliCreati names %2 twice and one value fills both. A changed text must
// therefore keep its set of numbers, though their order in the sentence is free. Some entries are
// fragments, not sentences, so their commas, blanks and lower case matter:
// CtlRegistroNonSvuotatoAnche starts with a comma, and put for the %1 of CtlAcqNonCompletata it
// reads "nothing archived, the register was not cleared." Long texts are adjacent literals joined
// by the compiler, so the blank between two pieces must stand inside the quotes.
VOCARD_TEXT_TABLE(CtlKey, VOCARD_CTL_KEYS)
