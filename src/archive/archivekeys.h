/*
 * Keeps one list of the archive's English texts, each paired with a key, and passes it to
 * VOCARD_TEXT_TABLE under the name ArchiveKey. The list is a macro that applies whatever macro it
 * is given as X to each pair in turn, so everything built from it has the same keys in the same
 * order. Markers such as %1 and %2 stand for values put in later, so a reworded text must keep
 * their numbers and meaning. Some entries are fragments worded to fit inside others: "reading the
 * calls" can complete "The call archive %1 failed while %2". Singular and plural forms have
 * separate keys, as with LogMascherata and LogMascherate.
 */
#pragma once

#include "lang/textkey.h"

// The texts of this folder, by the names the language files give them (see ExtraTexts).
#define VOCARD_ARCHIVE_KEYS(X)                                                                     \
    X(ColDispositivo, "Device")                                                                    \
    X(ColChiamate, "Calls")                                                                        \
    X(NomeCatInternazionale, "International")                                                      \
    X(NomeCatMobile, "Mobile")                                                                     \
    X(NomeCatNumeroVerde, "Toll-free")                                                             \
    X(NomeCatCondiviso, "Shared-cost and premium")                                                 \
    X(NomeCatEmergenza, "Emergency and public services")                                           \
    X(NomeCatGeografico, "Geographic")                                                             \
    X(NomeCatAltro, "Other")                                                                       \
    X(MessDiffDiritti, "Changes against the last upload to %1 (%2):")                              \
    X(MessNessunInvio, "No earlier upload to %1.")                                                 \
    X(MessDiffIlleggibile, "The changes cannot be shown: %1")                                      \
    X(MessAltreDifferenze, "... and %1 more lines of changes")                                     \
    X(NomeDiffTutti, "Everyone")                                                                   \
    X(NomeDiffUtente, "User %1")                                                                   \
    X(NomeDiffLiberi, "Free numbers")                                                              \
    X(NomeDiffNome, "name")                                                                        \
    X(MessNessunaDiff, "No number changes.")                                                       \
    X(MessArchNulla, "Nothing was archived: %1.")                                                  \
    X(MessArchiviato,                                                                              \
        "Archived: %1 records received, %2 already in the archive, %3 new calls added")            \
    X(MessArchNuovaSerie,                                                                          \
        "the register does not continue the last one archived: cleared since, or another "         \
        "register")                                                                                \
    X(MessPendInviati, "%1 records kept back earlier were sent to the archive.")                   \
    X(MessPendGruppiInviati,                                                                       \
        "%1 batches of records kept back earlier were sent to the archive (%2 new records).")      \
    X(MessPendTenuti,                                                                              \
        "Not archived on the server (%1); the records are kept in %2 and will be sent with the "   \
        "next download.")                                                                          \
    X(MessPendNulla, "Nothing was archived: %1; nor could the records be kept in %2: %3.")         \
    X(MessPendMessoDaParte,                                                                        \
        "Not archived: %1. The records are set aside in %2 until they are sent again or dropped "  \
        "(vocardctl archive pending).")                                                            \
    X(MessPendDaParte,                                                                             \
        "%1 batches of records for this archive are set aside, as it refuses them (%2); "          \
        "vocardctl archive pending lists them and sends or drops each.")                           \
    X(MessArchOccupato,                                                                            \
        "The call archive %1 is in use by another program; try again when it has finished")        \
    X(MessArchNonScrivibile,                                                                       \
        "The call archive %1 cannot be written (a read-only file or no permission)")               \
    X(MessArchDanneggiato,                                                                         \
        "The call archive %1 is damaged or is not a database; it was not changed")                 \
    X(MessArchPieno, "There is no room left for the call archive %1; it was left as it was")       \
    X(MessArchNonApribile, "The call archive %1 cannot be opened")                                 \
    X(MessArchPiuNuovo, "The call archive %1 was written by a newer Vocard")                       \
    X(MessArchRifiuta, "The call archive %1 refuses what was given while %2")                      \
    X(MessArchFallito, "The call archive %1 failed while %2")                                      \
    X(MessArchNonAperto, "The call archive %1 is not open")                                        \
    X(MessArchRecordTroncati, "The records for the call archive %1 are cut short")                 \
    X(MessArchAttesaScrittura,                                                                     \
        "Waiting for another program that writes the records of device \"%1\" to the call "        \
        "archive %2")                                                                              \
    X(MessArchNonAccetta, "The call archive %1 cannot take %2: %3")                                \
    X(NomeArchIlDispositivo, "the device")                                                         \
    X(NomeArchIlGruppo, "the batch")                                                               \
    X(MessArchNessunGruppo, "The call archive %1 holds no batch %2")                               \
    X(MessArchGruppoSeguito,                                                                       \
        "Batch %1 is followed by batch %2, which continues the same records of the device; take "  \
        "that out first")                                                                          \
    X(MessCategorieNonLette, "The categories file %1 cannot be read (%2)")                         \
    X(MessCategorieNonScritte, "The categories file %1 cannot be written (%2)")                    \
    X(FaseAvvioScrittura, "starting a write")                                                      \
    X(FaseSalvataggio, "saving")                                                                   \
    X(FaseApertura, "opening")                                                                     \
    X(FaseLetturaVersione, "reading its version")                                                  \
    X(FaseAggiornamento, "upgrading to version %1")                                                \
    X(FaseAttesa, "waiting")                                                                       \
    X(FaseRegistraAcq, "recording the download")                                                   \
    X(FaseLetturaCategorie, "reading the categories")                                              \
    X(FaseScritturaCategorie, "storing the categories")                                            \
    X(FaseConteggio, "counting the calls")                                                         \
    X(FaseElencoGruppi, "listing the batches")                                                     \
    X(FaseRimozioneGruppo, "taking out batch %1")                                                  \
    X(FaseElencoDispositivi, "listing the devices")                                                \
    X(FaseLetturaChiamate, "reading the calls")                                                    \
    X(FaseScritturaDiritti, "storing the rights")                                                  \
    X(FaseLetturaDiritti, "reading the rights")                                                    \
    X(MessDumpNonLetto, "The dump %1 cannot be read (%2)")                                         \
    X(MessNonFileRegolare, "it is not a regular file")                                             \
    X(MessDumpSenzaFrame, "%1 is not a register dump: it holds no frame of 17 bytes")              \
    X(MessDumpTroppoGrande, "it is larger than any register dump (%1 MB)")                         \
    X(MessPendAttesa, "Waiting for another program that sends kept-back records to the archive")   \
    X(FaseAggiornamentoArch, "upgrading")                                                          \
    X(FaseAggiuntaDispositivo, "adding the device")                                                \
    X(FaseLetturaDispositivo, "reading the device")                                                \
    X(FaseAttesaDispositivo, "waiting for the device")                                             \
    X(FaseLetturaSerie, "reading the series")                                                      \
    X(FaseAvvioSerie, "starting a series")                                                         \
    X(FaseAggiuntaChiamate, "adding the calls")                                                    \
    X(FaseAggiornaSerie, "updating the series")                                                    \
    X(FaseLetturaGruppo, "reading the batch")                                                      \
    X(FaseScritturaNomi, "storing the entry names")                                                \
    X(FaseLetturaNomi, "reading the entry names")                                                  \
    X(MessArchCartellaMancante, "its folder does not exist")                                       \
    X(MessArchFileMancante, "there is no such file")                                               \
    X(MessArchDriverMancante, "the Qt SQL driver %1 is not installed")                             \
    X(MessLimControllo, "%1 \"%2\" holds a control character (%3)")                                \
    X(MessLimLungo, "%1 \"%2\" is %3 characters long; the call archive keeps at most %4")          \
    X(MessLimSenzaNome, "a device in the call archive needs a name")                               \
    X(NomeLimDispositivo, "the device name")                                                       \
    X(NomeLimPosizione, "the archive location")                                                    \
    X(NomeLimPercorso, "the path")                                                                 \
    X(MessPendFileInusabile, "the file %1 cannot be used (%2)")                                    \
    X(MessPendFilePiuNuovo, "the file %1 was written by a newer Vocard")                           \
    X(MessPendOccupato, "another program is sending the records kept back for this archive")       \
    X(MessPendNessunGruppo, "there is no batch %1 in %2")                                          \
    X(MessPendAltroArchivio,                                                                       \
        "batch %1 is meant for the archive %2; give that archive with --archive")                  \
    X(MessCopiaConti,                                                                              \
        "%1 devices, %2 records read, %3 records added (%4 calls), %5 rights sets added")          \
    X(MessCopiato, "Copied: %1.")                                                                  \
    X(MessCopiaFermata, "The copy stopped: %1. Copied before that: %2.")                           \
    X(FaseLetturaPolitica, "reading the retention policy")                                         \
    X(NomeArchPolitica, "the retention policy")                                                    \
    X(FaseScritturaPolitica, "storing the retention policy")                                       \
    X(FaseAnteprimaConservazione, "reading what the retention policy changes")                     \
    X(FaseConservazione, "applying the retention policy")                                          \
    X(FaseScritturaRegistro, "writing the access log")                                             \
    X(FaseLetturaRegistro, "reading the access log")                                               \
    X(MessRegistroSoloLettura,                                                                     \
        "The access log of the call archive %1 cannot be written: the archive is open for "        \
        "reading only")                                                                            \
    X(FaseLetturaRegole, "reading the alert rules")                                                \
    X(MessRegoleNonValide, "These lines are no alert rules: %1")                                   \
    X(FaseScritturaRegole, "storing the alert rules")                                              \
    X(FaseValutaAvvisi, "raising alerts")                                                          \
    X(FaseLetturaAvvisi, "reading the alerts")                                                     \
    X(FaseConfermaAvvisi, "acknowledging alerts")                                                  \
    X(MessPolMesi, "months must be from 0 to %1")                                                  \
    X(MessPolCifre, "the digits to hide must be 3 or 4")                                           \
    X(MessPolOrdine, "calls cannot be reduced to counts before they are masked")                   \
    X(MessRegolaRiga, "line %1: %2")                                                               \
    X(MessRegolaTipo,                                                                              \
        "\"%1\" is no kind of rule (out-of-hours, watch, first-abroad, burst, quota, emergency)")  \
    X(MessRegolaGiorni, "days such as mon-fri or mon,wed,sat")                                     \
    X(MessRegolaOrario, "office hours such as 07:00-20:00")                                        \
    X(MessRegolaFestivi, "it, none or days such as 12-24,12-31")                                   \
    X(MessRegolaPrefissi, "prefixes of the digits 0-9, *, #, A, B, C")                             \
    X(MessRegolaCategoria, "a category name")                                                      \
    X(MessRegolaNumeroGiorni, "a number of days from 1 to 3650")                                   \
    X(MessRegolaChiamate, "a number of calls")                                                     \
    X(MessRegolaMinuti, "a number of minutes from 1 to 1440")                                      \
    X(MessRegolaUtente, "a user number, or all")                                                   \
    X(MessRegolaPercentuale, "a percentage from 1 to 100")                                         \
    X(MessRegolaNonImpostazione, "%1: not a setting of %2")                                        \
    X(MessRegolaPrefissoCategoria, "%1 needs prefix=... or category=...")                          \
    X(MessRegolaQuota, "quota needs user=N (or user=all) and calls=N")                             \
    X(NomeAzNumeriCompleti, "Full numbers shown")                                                  \
    X(NomeAzCsv, "CSV export")                                                                     \
    X(NomeAzPdf, "PDF report")                                                                     \
    X(NomeAzStampa, "Print")                                                                       \
    X(NomeAzDiritti, "Rights upload")                                                              \
    X(NomeAzSvuota, "Register cleared")                                                            \
    X(NomeAzOrologio, "Clock set")                                                                 \
    X(NomeAzConservazione, "Retention run")                                                        \
    X(NomeAzCategorie, "Categories changed")                                                       \
    X(NomeAzPolitica, "Policy changed")                                                            \
    X(NomeAzLotto, "Batch removed")                                                                \
    X(NomeAzRegistro, "Access log exported")                                                       \
    X(NomeAzAvvisi, "Alerts acknowledged")                                                         \
    X(NomeAzCopia, "Archive copied")                                                               \
    X(NomeProgFinestra, "window")                                                                  \
    X(MessNuoviAvvisi,                                                                             \
        "%1 new alerts on these calls (the Alerts tab of the call archive lists them).")           \
    X(MessAvvisiNonValutati, "The alert rules could not be applied to the new calls (%1).")        \
    X(LogPeriodo, "period %1 to %2")                                                               \
    X(LogInizio, "start")                                                                          \
    X(LogFine, "end")                                                                              \
    X(LogDispositivo, "device \"%1\"")                                                             \
    X(LogUtente, "user %1")                                                                        \
    X(LogUtenti, "users %1")                                                                       \
    X(LogCategoria, "%1 category")                                                                 \
    X(LogCategorie, "%1 categories")                                                               \
    X(LogFiltroNumero, "number filter set")                                                        \
    X(LogNumeriCompleti, "full numbers")                                                           \
    X(LogNumeriMascherati, "masked")                                                               \
    X(LogVerso, "to %1")                                                                           \
    X(LogConElenco, "itemised")                                                                    \
    X(LogOgniAvviso, "every alert")                                                                \
    X(LogStampante, "printer %1")                                                                  \
    X(LogAvvisi, "alerts")                                                                         \
    X(LogDirittiRiga, "device \"%1\", %2 line")                                                    \
    X(LogDirittiRighe, "device \"%1\", %2 lines")                                                  \
    X(LogOrologio, "device \"%1\" set to %2")                                                      \
    X(LogMascherata, "%1 call masked (%2 digits)")                                                 \
    X(LogMascherate, "%1 calls masked (%2 digits)")                                                \
    X(LogRidotta, "%1 call reduced to counts")                                                     \
    X(LogRidotte, "%1 calls reduced to counts")                                                    \
    X(LogPrefisso, "%1 category prefix")                                                           \
    X(LogPrefissi, "%1 category prefixes")                                                         \
    X(LogArchivioIntero, "whole archive")                                                          \
    X(LogPolMascheraMese, "calls masked after %1 month")                                           \
    X(LogPolMascheraMesi, "calls masked after %1 months")                                          \
    X(LogPolMaiMascherate, "calls never masked")                                                   \
    X(LogPolContaMese, "only counts after %1 month")                                               \
    X(LogPolContaMesi, "only counts after %1 months")                                              \
    X(LogPolMaiContate, "calls never reduced to counts")                                           \
    X(LogPolCifre, "last %1 digits hidden")                                                        \
    X(LogPolTolta, "%1: policy cleared")                                                           \
    X(LogGruppo, "batch %1")                                                                       \
    X(LogGruppoChiamata, "batch %1: %2 of device \"%3\", %4 call")                                 \
    X(LogGruppoChiamate, "batch %1: %2 of device \"%3\", %4 calls")                                \
    X(LogImportazione, "import")                                                                   \
    X(LogAcquisizione, "download")                                                                 \
    X(LogAvvisoConfermato, "%1 alert acknowledged by %2")                                          \
    X(LogAvvisiConfermati, "%1 alerts acknowledged by %2")                                         \
    X(MessNuovoAvviso,                                                                             \
        "%1 new alert on these calls (the Alerts tab of the call archive lists it).")              \
    X(RegoleIntro, "Alert rules of this archive: one rule a line; \"#\" starts a comment.")        \
    X(RegoleFuoriOrario,                                                                           \
        "Calls outside office hours (Monday to Friday 07:00-20:00); on the Italian fixed "         \
        "public holidays every call is out of hours.")                                             \
    X(RegoleSorvegliati, "Calls to the shared-cost and premium numbers.")                          \
    X(RegoleEstero,                                                                                \
        "A user's first call to a country (00 and its code) not called by that user in the "       \
        "previous 90 days.")                                                                       \
    X(RegoleRaffica, "10 or more calls by one user within 10 minutes.")                            \
    X(RegoleEmergenza,                                                                             \
        "Emergency calls, noted as information, never as misuse: no other rule alerts on them.")   \
    X(RegoleQuota,                                                                                 \
        "Quotas: calls a calendar month per user (or user=all: every user of a device "            \
        "together) in a category or to prefixes, a warning at 80 % and an alert at 100 %. For "    \
        "example, 10 mobile calls a month for user 5:")                                            \
    X(FaseScritturaOrologio, "noting the clock setting")                                           \
    X(MessNomiNonTesto, "it is no UTF-8 text")                                                     \
    X(MessNomiCampi, "it is not four fields: device, user, from, name")                            \
    X(MessNomiIntestazione, "the first line is not the header device,user,from,name")              \
    X(MessNomiUtente, "the user is no number from 0 to %1")                                        \
    X(MessNomiData, "the day is neither empty (from the beginning) nor a date YYYY-MM-DD")         \
    X(MessNomiNome, "the name is longer than %1 characters or holds control characters")           \
    X(MessNomiDoppio, "the user already has a name from that day on that device")                  \
    X(MessNomiDispositivo, "the archive holds no device %1")                                       \
    X(MessNonExport, "its first line holds no language's column titles")                           \
    X(MessExportNonLetto, "The export %1 cannot be read (%2)")                                     \
    X(MessRigaCampi, "it has %1 fields separated by TAB, not 7")                                   \
    X(MessRigaUtente, "the user or the digit count is no number a record holds")                   \
    X(MessRigaCifre, "the dialled number is not %1 dial symbols between double quotes")            \
    X(MessRigaData,                                                                                \
        "the day, month, hour and minute are neither four numbers in range nor four ---")          \
    X(MessImpNeDumpNeExport,                                                                       \
        "%1 is neither a register dump nor an export: nothing of it is archived.")                 \
    X(MessImpRiga, "%1, line %2: not a call (%3); the file's other lines are taken.")              \
    X(MessImpNonConcorda,                                                                          \
        "%1, line %2 does not agree with record %3 of its dump: the dump was archived, not the "   \
        "export.")                                                                                 \
    X(MessImpAltreRighe, "%1: %2 more lines are no calls and were left out.")                      \
    X(MessImpFuturo,                                                                               \
        "%1 was last written on %2, a day still to come: give the year of its first call "         \
        "(--year).")                                                                               \
    X(MessImpFermato, "%1: not imported, the import was stopped before it.")                       \
    X(MessImpNonArchiviato, "%1: not archived: %2")                                                \
    X(TitImpFile, "File")                                                                          \
    X(TitImpTipo, "Kind")                                                                          \
    X(TitImpNuove, "Calls new")                                                                    \
    X(TitImpGia, "Calls already archived")                                                         \
    X(TitImpRifiutate, "Lines refused")                                                            \
    X(TitImpAnni, "Years")                                                                         \
    X(NomeImpDump, "dump")                                                                         \
    X(NomeImpExport, "export")                                                                     \
    X(NomeImpVerificato, "export, checked against its dump")                                       \
    X(NomeImpNessuno, "neither")                                                                   \
    X(NomeImpNonArchiviato, "not archived")                                                        \
    X(CtlLetteChiamate, "%1: %2 calls")                                                            \
    X(MessAnnoSpostato, "Year of the first call taken as %1, so that no call falls after today")   \
    X(CtlLettiFrame, "%1: %2 frames")                                                              \
    X(CtlFrameSaltati, ", %1 skipped for a wrong check byte")                                      \
    X(CtlFrameRifiutati, ", %1 refused as no device sends them")                                   \
    X(CtlByteFinali, ", %1 bytes at the end that make no whole frame")                             \
    X(CtlImportaIn, "; importing into %1 as device \"%2\"")                                        \
    X(CtlArchiviatoGruppo,                                                                         \
        "Archived as batch %1 (vocardctl archive batches lists them; archive remove-batch %1 "     \
        "takes it out again).")

// The list is passed by its bare name, without (X), so that the table macro can supply its own X;
// an entry such as X(LogUtente, "user %1") then reaches it as the key LogUtente and the text "user
// %1". The whole list is one logical line held together by the backslashes: an entry added before
// the last needs one at its end, and a // comment inside would swallow all the entries after it,
// since lines are joined before comments are removed. Neighbouring literals in an entry join into
// one text with nothing between them, so the space between words must stand inside the quotes. A
// key may appear just once.
VOCARD_TEXT_TABLE(ArchiveKey, VOCARD_ARCHIVE_KEYS)
