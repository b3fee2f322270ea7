/*
 * Defines, in one macro list, the key and the built-in English text of each added text, and the
 * class that holds the texts in use. The list is expanded more than once with a different X, so
 * the enum of keys and their number come from the same entries and cannot drift apart. A key's
 * position in the list is its index into the arrays of the class, while a language file refers to
 * it by name. Loading puts the texts in place first; text() and counted() then serve them to
 * callers, who fill in the %1, %2 markers themselves.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Texts added after the 71 lines of the language files were fixed. A language
// file carries them as "Key=Text" lines after its 71st line; a file without
// them, or without one of them, keeps the built-in English text for it, so every
// language file made for earlier versions still works unchanged.
#define VOCARD_EXTRA_KEYS_FIRST(X)                                                                 \
    X(TitoloArchivio, "Call archive")                                                              \
    X(PulsArchivio, "Call archive")                                                                \
    X(DescrPeriodo, "Period")                                                                      \
    X(NomePeriodoTutto, "All")                                                                     \
    X(NomeMeseCorrente, "This month")                                                              \
    X(NomeMeseScorso, "Last month")                                                                \
    X(NomeAnnoCorrente, "This year")                                                               \
    X(NomeIntervallo, "Chosen range")                                                              \
    X(DescrDal, "From")                                                                            \
    X(DescrAl, "To")                                                                               \
    X(DescrDispositivo, "Device")                                                                  \
    X(NomeTuttiDispositivi, "All devices")                                                         \
    X(DescrUtentiFiltro, "Users")                                                                  \
    X(NomeTuttiUtenti, "All users")                                                                \
    X(DescrCategorie, "Categories")                                                                \
    X(NomeTutteCategorie, "All categories")                                                        \
    X(DescrNumeroContiene, "Number contains")                                                      \
    X(PulsNumeriCompleti, "Show full numbers")                                                     \
    X(ColDataOra, "Date and time")                                                                 \
    X(ColUtente, "User")                                                                           \
    X(ColNome, "Name")                                                                             \
    X(ColNumero, "Dialled number")                                                                 \
    X(ColCategoria, "Category")                                                                    \
    X(ColDispositivo, "Device")                                                                    \
    X(ColChiamate, "Calls")                                                                        \
    X(ColMese, "Month")                                                                            \
    X(TitoloTotali, "Totals")                                                                      \
    X(TitoloGrafico, "Chart")                                                                      \
    X(TitoloPerUtente, "Calls per user")                                                           \
    X(TitoloPerCategoria, "Calls per category")                                                    \
    X(TitoloPerMese, "Calls per month")                                                            \
    X(TitoloPerGiorno, "Calls per day")                                                            \
    X(NomeTotale, "Total")                                                                         \
    X(MessNumChiamate, "%1 calls")                                                                 \
    X(PulsEsportaCsv, "Export CSV...")                                                             \
    X(PulsRapportoPdf, "PDF report...")                                                            \
    X(PulsStampa, "Print...")                                                                      \
    X(PulsCategorie, "Categories...")                                                              \
    X(PulsConElenco, "Itemised calls in the report")                                               \
    X(TitoloRapporto, "Call report")                                                               \
    X(DescrRapportoDispositivo, "Device:")                                                         \
    X(DescrRapportoPeriodo, "Period:")                                                             \
    X(MessNumeriMascherati, "Dialled numbers are shown without their last three digits.")          \
    X(MessNumeriCompleti, "Dialled numbers are shown in full.")                                    \
    X(TitoloElencoChiamate, "Itemised calls")                                                      \
    X(MessNessunaChiamata, "No calls in this period.")                                             \
    X(MessPagina, "Page %1 of %2")                                                                 \
    X(MessCreato, "Created %1")                                                                    \
    X(NomeSenzaData, "no date")                                                                    \
    X(NomeCatInternazionale, "International")                                                      \
    X(NomeCatMobile, "Mobile")                                                                     \
    X(NomeCatNumeroVerde, "Toll-free")                                                             \
    X(NomeCatCondiviso, "Shared-cost and premium")                                                 \
    X(NomeCatEmergenza, "Emergency and public services")                                           \
    X(NomeCatGeografico, "Geographic")                                                             \
    X(NomeCatAltro, "Other")                                                                       \
    X(DescrFileCsv, "CSV files")                                                                   \
    X(DescrFilePdf, "PDF files")                                                                   \
    X(MessFileScritto, "Written: %1")                                                              \
    X(MessErrArchivio, "The call archive cannot be read: %1")                                      \
    X(MessErrFile, "The file %1 cannot be written.")                                               \
    X(MessSolaLettura, "Read only: this archive cannot be written from here.")                     \
    X(DescrCategorieFile,                                                                          \
        "One prefix per line: the prefix, a TAB, the category. The longest prefix that a number "  \
        "starts with gives its category.")                                                         \
    X(PulsSalva, "Save")                                                                           \
    X(PulsChiudi, "Close")                                                                         \
    X(MessSvuotaScelta,                                                                            \
        "Every call stored in the register of the device will be deleted. The device cannot tell " \
        "which calls came after the last download: to lose none, download them to the call "       \
        "archive first and clear the register right after.")                                       \
    X(PulsAcquisisciSvuota, "Download to the archive, then clear")                                 \
    X(PulsSvuotaSenza, "Clear without a download")                                                 \
    X(PulsAnnulla, "Cancel")                                                                       \
    X(MessNonSvuotatoAcq, "The register was not cleared: the download did not complete.")          \
    X(MessNonSvuotatoArch,                                                                         \
        "The register was not cleared: the calls could not be put in the call archive.")           \
    X(TitoloInvioDiritti, "Rights upload")                                                         \
    X(MessDiffDiritti, "Changes against the last upload to %1 (%2):")                              \
    X(MessNessunInvio, "No earlier upload to %1.")                                                 \
    X(MessDiffIlleggibile, "The changes cannot be shown: %1")                                      \
    X(MessInviaDiritti, "Upload these rights to the device?")                                      \
    X(PulsInvia, "Upload")                                                                         \
    X(MessDirittiArchiviati, "Rights archived for %1.")                                            \
    X(MessDirittiNonArchiviati,                                                                    \
        "The rights were uploaded, but they are not in the call archive: %1")                      \
    X(MessNomiNonArchiviati, "The entry names are not in the call archive: %1")                    \
    X(MessAltreDifferenze, "... and %1 more lines of changes")                                     \
    X(NomeDiffTutti, "Everyone")                                                                   \
    X(NomeDiffUtente, "User %1")                                                                   \
    X(NomeDiffLiberi, "Free numbers")                                                              \
    X(NomeDiffPrefissi, "prefixes")                                                                \
    X(NomeDiffPreselezioni, "preselection codes")                                                  \
    X(NomeDiffNome, "name")                                                                        \
    X(MessNessunaDiff, "No number changes.")                                                       \
    X(MessArchNulla, "Nothing was archived: %1.")                                                  \
    X(MessArchiviazione, "Putting the calls in the call archive...")                               \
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
    X(MessPreparaArchivio, "Preparing the call archive for faster sorting and totals...")          \
    X(MessArchivioNonPreparato,                                                                    \
        "The call archive could not be prepared for faster sorting and totals (%1).")              \
    X(MessCategorieNonSalvate,                                                                     \
        "The categories could not be saved in the call archive (%1); they are tried again at the " \
        "next preparation.")                                                                       \
    X(MessAnnoSpostato, "Year of the first call taken as %1, so that no call falls after today")

// Texts of the operator's language everywhere: vocardctl, the archive's
// messages, the device and download messages.
#define VOCARD_EXTRA_KEYS_LANGUAGE(X)                                                              \
    X(CodiceLingua, "en")                                                                          \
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
    X(NomeOpRicerca, "port scan")                                                                  \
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
    X(MessRecordRicevuti, "Records received: %1 of %2")                                            \
    X(MessAcqNonCompletata, "the download did not complete")                                       \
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
    X(CtlLettiFrame, "%1: %2 frames")                                                              \
    X(CtlFrameSaltati, ", %1 skipped for a wrong check byte")                                      \
    X(CtlFrameRifiutati, ", %1 refused as no device sends them")                                   \
    X(CtlByteFinali, ", %1 bytes at the end that make no whole frame")                             \
    X(CtlImportaIn, "; importing into %1 as device \"%2\"")                                        \
    X(CtlArchiviatoGruppo,                                                                         \
        "Archived as batch %1 (vocardctl archive batches lists them; archive remove-batch %1 "     \
        "takes it out again).")                                                                    \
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
    X(MessArchCartellaMancante, "its folder does not exist")                                       \
    X(MessArchFileMancante, "there is no such file")                                               \
    X(MessArchDriverMancante, "the Qt SQL driver %1 is not installed")                             \
    X(MessMaxSimboli, "At most %1 symbols per number.")                                            \
    X(MessNomeInizio, "A name cannot begin with \"%1\".")                                          \
    X(MessNomeCaratteri, "The name holds characters a rights file cannot store.")                  \
    X(MessNomeACapo, "A name cannot hold line breaks or tabs.")                                    \
    X(MessCambioNumUtenti,                                                                         \
        "Changing the number of users loses the names and rights not saved. Go on?")               \
    X(MessImpostazioniNonSalvate, "The settings could not be saved to '%1'.")                      \
    X(ColCsvData, "Date")                                                                          \
    X(ColCsvOra, "Time")                                                                           \
    X(ColCsvNumero, "Number")                                                                      \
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
    X(CtlRigaTrattenuto, "%1 records of device \"%2\" for %3, kept %4")                            \
    X(CtlMessoDaParte, "set aside")                                                                \
    X(CtlInAttesa, "waiting")                                                                      \
    X(CtlArchivioIgnoto, "an archive not noted")                                                   \
    X(CtlTrattenutiNota,                                                                           \
        "Waiting batches go with the next download to their archive; --retry N sends one now, "    \
        "--drop N deletes it (with --yes).")                                                       \
    X(CtlCopiaStesso, "archive copy: --from and --to name the same archive")                       \
    X(CtlCopiaIn, "Copying %1 into %2")                                                            \
    X(MessCopiaConti,                                                                              \
        "%1 devices, %2 records read, %3 records added (%4 calls), %5 rights sets added")          \
    X(MessCopiato, "Copied: %1.")                                                                  \
    X(MessCopiaFermata, "The copy stopped: %1. Copied before that: %2.")                           \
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
    X(MessComandoNessuno, "no command")                                                            \
    X(MessComandoNonAvviato, "%1 could not be started (%2)")                                       \
    X(MessComandoScaduto, "%1 did not end within %2 s and was stopped")                            \
    X(MessComandoAnomalo, "%1 ended abnormally")                                                   \
    X(MessComandoCodice, "%1 exited with code %2")

// Texts of the window's layout, its file dialogs and the upload question.
#define VOCARD_EXTRA_KEYS_DISPLAY(X)                                                               \
    X(NomiMesiBrevi, "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec")                            \
    X(DescrRapportoUtenti, "Users:")                                                               \
    X(NomeFileChiamate, "calls")                                                                   \
    X(NomeFileRapporto, "report")                                                                  \
    X(ColDiffVoce, "Entry")                                                                        \
    X(ColDiffElenco, "List")                                                                       \
    X(ColDiffAggiunti, "Numbers added")                                                            \
    X(ColDiffTolti, "Numbers removed")

// Texts of the retention policy, the access log and the server's roles.
#define VOCARD_EXTRA_KEYS_PRIVACY(X)                                                               \
    X(MessNumeriMascherati4, "Dialled numbers are shown without their last four digits.")          \
    X(MessPolNessuna, "No retention policy is set: every call is kept whole, for ever.")           \
    X(MessPolAttiva, "Retention policy: %1.")                                                      \
    X(MessPolIntere, "calls whole for %1 months, then without their last %2 digits")               \
    X(MessPolMaiMascherate, "numbers never shortened (the last %1 digits hidden on screen)")       \
    X(MessPolConteggi, "only their counts after %1 months")                                        \
    X(MessPolMaiCancellate, "calls never deleted")                                                 \
    X(MessPolDispositivi, "devices with a policy of their own: %1")                                \
    X(PulsPolImposta, "Set a retention policy...")                                                 \
    X(PulsPolitica, "Retention policy...")                                                         \
    X(TitoloPolitica, "Retention policy of the archive")                                           \
    X(DescrPolIntere, "Months calls are kept whole:")                                              \
    X(DescrPolConteggi, "Months after which only the counts are kept:")                            \
    X(DescrPolCifre, "Last digits deleted and hidden:")                                            \
    X(NomePolMai, "never")                                                                         \
    X(DescrPolAvviso,                                                                              \
        "Deleted digits and calls cannot be brought back; totals, charts and reports keep "        \
        "counting the deleted calls. The policy is applied at every import and every opening of "  \
        "the archive.")                                                                            \
    X(MessPolConferma,                                                                             \
        "The policy masks %1 calls and keeps only the counts of %2 calls now. This cannot be "     \
        "undone. Store and apply it?")                                                             \
    X(MessPolNonSalvata, "The retention policy was not stored: %1")                                \
    X(TitoloRegistroAccessi, "Access log")                                                         \
    X(ColOraAccesso, "Time")                                                                       \
    X(ColUtenteSistema, "Login")                                                                   \
    X(ColComputer, "Computer")                                                                     \
    X(ColProgramma, "Program")                                                                     \
    X(ColAzione, "Action")                                                                         \
    X(ColDettagli, "Details")                                                                      \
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
    X(MessRegistroNonScritto,                                                                      \
        "The access log of the call archive cannot be written (%1): nothing was shown or "         \
        "written.")                                                                                \
    X(MessEsportNonAnnotata,                                                                       \
        "The access log of the call archive could not note this (%1); it went ahead, as its "      \
        "numbers are masked.")                                                                     \
    X(MessSoloMascherati,                                                                          \
        "This login may see the dialled numbers only with their last digits hidden.")              \
    X(MessSoloConteggi, "This login may read only the counts per day and the access log.")         \
    X(MessRegistroAvviso,                                                                          \
        "The operation was done, but the access log of the call archive was not written: %1")      \
    X(NomeAzAvvisi, "Alerts acknowledged")                                                         \
    X(NomeAzCopia, "Archive copied")                                                               \
    X(NomeProgFinestra, "window")

// Texts of the alert rules, the alerts and the quotas.
#define VOCARD_EXTRA_KEYS_ALERTS(X)                                                                \
    X(TitoloAvvisi, "Alerts")                                                                      \
    X(MessNuoviAvvisi,                                                                             \
        "%1 new alerts on these calls (the Alerts tab of the call archive lists them).")           \
    X(MessAvvisiNonValutati, "The alert rules could not be applied to the new calls (%1).")        \
    X(MessComandoAvvisiFallito, "The alert command (AlertCommand) failed: %1")                     \
    X(PulsConfermaAvvisi, "Acknowledge selected")                                                  \
    X(PulsRegoleAvviso, "Alert rules...")                                                          \
    X(PulsRicontrolla, "Apply the rules to the period")                                            \
    X(PulsSoloNonConfermati, "Unacknowledged only")                                                \
    X(DescrRegola, "Rule")                                                                         \
    X(NomeTutteRegole, "All rules")                                                                \
    X(ColRegola, "Rule")                                                                           \
    X(ColLivello, "Level")                                                                         \
    X(ColConfermato, "Acknowledged")                                                               \
    X(NomeInformazione, "Information")                                                             \
    X(NomePreavviso, "Warning")                                                                    \
    X(NomeAllarme, "Alert")                                                                        \
    X(NomeRegolaFuoriOrario, "Out of hours")                                                       \
    X(NomeRegolaSorvegliati, "Watched numbers")                                                    \
    X(NomeRegolaEstero, "First call abroad")                                                       \
    X(NomeRegolaRaffica, "Burst of calls")                                                         \
    X(NomeRegolaQuota, "Monthly quota")                                                            \
    X(NomeRegolaEmergenza, "Emergency call")                                                       \
    X(TitoloRegoleAvviso, "Alert rules")                                                           \
    X(MessRegoleErrate, "The rules were not saved: %1")                                            \
    X(MessAvvisiConfermati, "%1 alerts acknowledged.")                                             \
    X(MessAvvisiRicontrollati, "%1 new alerts in the period.")                                     \
    X(TitoloPaginaAvvisi, "Alerts of the period")                                                  \
    X(MessNessunAvviso, "No alerts in the period.")                                                \
    X(MessArchivioVuoto,                                                                           \
        "The archive holds no calls yet: each download of the register adds its calls (and "       \
        "vocardctl archive import adds old dumps).")                                               \
    X(MessRegoleSalvate, "The alert rules were saved.")                                            \
    X(MessCategorieSalvate, "The categories were saved.")                                          \
    X(TitoloAvvisiPerRegola, "Alerts per rule")                                                    \
    X(TitoloAvvisiPerUtente, "Alerts per user")                                                    \
    X(TitoloAvvisiDaConfermare, "Alerts not yet acknowledged")                                     \
    X(ColAvvisi, "Alerts")                                                                         \
    X(ColDaConfermare, "Not acknowledged")                                                         \
    X(MessAltriAvvisi,                                                                             \
        "... and %1 more not yet acknowledged; a report with every alert lists them.")             \
    X(SeparatoreCSV, ",")                                                                          \
    X(PulsTuttiAvvisi, "Every alert")

// Texts of the access log's lines, shown in the reader's language, and the
// singular of counted texts (ExtraTexts::counted).
#define VOCARD_EXTRA_KEYS_LOG(X)                                                                   \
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
    X(ColRegOraUtc, "Time (UTC)")                                                                  \
    X(ColRegUtente, "User")                                                                        \
    X(ColRegComputer, "Host")                                                                      \
    X(ColRegLogin, "Server login")                                                                 \
    X(MessUnaChiamata, "%1 call")                                                                  \
    X(MessNuovoAvviso,                                                                             \
        "%1 new alert on these calls (the Alerts tab of the call archive lists it).")              \
    X(MessAvvisoConfermato, "%1 alert acknowledged.")                                              \
    X(MessAvvisoRicontrollato, "%1 new alert in the period.")                                      \
    X(MessUnAvviso, "%1 alert")                                                                    \
    X(MessNumAvvisi, "%1 alerts")                                                                  \
    X(MessUnoDaConfermare, "%1 not yet acknowledged")                                              \
    X(MessDaConfermare, "%1 not yet acknowledged")

// The comments of the alert rules a new archive starts with.
#define VOCARD_EXTRA_KEYS_RULES(X)                                                                 \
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
        "example, 10 mobile calls a month for user 5:")

// The device list, the codes the system keeps and the collection of every register.
#define VOCARD_EXTRA_KEYS_DEVICES(X)                                                               \
    X(FaseScritturaOrologio, "noting the clock setting")                                           \
    X(ColSito, "Site")                                                                             \
    X(ColPorta, "Port")                                                                            \
    X(ColUltimoScarico, "Last download")                                                           \
    X(ColUltimoInvio, "Last upload of rights")                                                     \
    X(ColFileDiritti, "Rights file")                                                               \
    X(ColOrologioImpostato, "Clock set")                                                           \
    X(ColChiamate30Giorni, "Calls (30 days)")                                                      \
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
        "The clock was set, but the call archive did not note it for the list of devices: %1")     \
    X(NomeElencoIlleggibile, "it could not be read, so it is not replaced")                        \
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
    X(CtlImpAvanzamento, "[%1/%2] %3")                                                             \
    X(CtlImpNienteDaFare, "No file to import in %1.")                                              \
    X(CtlImpNonTrovato, "%1 is neither a file nor a folder.")                                      \
    X(PulsImportaVecchi, "Import old downloads...")                                                \
    X(TitoloImportaVecchi, "Import old downloads")                                                 \
    X(MessImpCartellaOFile, "Import a whole folder of exports and dumps, or chosen files?")        \
    X(PulsImpCartella, "A folder...")                                                              \
    X(PulsImpFile, "Files...")                                                                     \
    X(PulsImpFerma, "Stop")                                                                        \
    X(MessImpInCorso, "Importing %1 of %2: %3")                                                    \
    X(MessImpFermata,                                                                              \
        "Stopped: the files marked archived are stored; the others were not imported.")            \
    X(MessImpFinita, "Done: every file was taken whole.")                                          \
    X(MessImpConNote, "Done, with what is said below.")

// Every key, in the order of the sections above.
#define VOCARD_EXTRA_KEYS(X)                                                                       \
    VOCARD_EXTRA_KEYS_FIRST(X)                                                                     \
    VOCARD_EXTRA_KEYS_LANGUAGE(X)                                                                  \
    VOCARD_EXTRA_KEYS_DISPLAY(X)                                                                   \
    VOCARD_EXTRA_KEYS_PRIVACY(X)                                                                   \
    VOCARD_EXTRA_KEYS_ALERTS(X)                                                                    \
    VOCARD_EXTRA_KEYS_LOG(X)                                                                       \
    VOCARD_EXTRA_KEYS_RULES(X)                                                                     \
    VOCARD_EXTRA_KEYS_DEVICES(X)

// To add a text, put one X(name, "English") entry in a section above; the enum and the count
// follow by themselves. Names must be unique across the sections, as all of them become
// enumerators of one enum. Within a section, each line but the last needs its closing backslash,
// or the macro ends there; a new section must also be named in VOCARD_EXTRA_KEYS. A translation
// has to keep the %1, %2 markers of the English text, since the caller's arg() calls fill those,
// but may put them in another order.
class ExtraTexts {
public:
    // The enumerators have no explicit values, so they run from 0 without gaps: TitoloArchivio is
    // 0, PulsArchivio 1, DescrPeriodo 2. That makes each of them a valid index into arrays of
    // KeyCount elements. Inserting or moving an entry renumbers those after it; language files are
    // not affected, since they carry names. A number stored elsewhere would be, so store keyName()
    // rather than the value.
    enum class Key {
// Takes only the first argument of an entry; the English text is ignored here. As names are C++
// identifiers, none can hold "=" or a blank, which lets a "Key=Text" line be split at its first
// "=".
#define VOCARD_EXTRA_ENUM(name, english) name,
        // Expands to "TitoloArchivio, PulsArchivio, ..."; the comma left after the last name is
        // allowed in an enum. The helper macro is removed right after, so it does not reach the
        // files that include this header.
        VOCARD_EXTRA_KEYS(VOCARD_EXTRA_ENUM)
#undef VOCARD_EXTRA_ENUM
    };
    // Each entry adds "+1" to the leading 0, so a list of three would read 0 +1 +1 +1 = 3. The
    // semicolon stands alone below because the preprocessor directives in between need lines of
    // their own. The value has to be a compile-time constant declared above the private arrays, as
    // it is their size. It counts only the keys of this header, not the fixed lines that come
    // first in a language file; those are counted by Stringhe::KeyCount.
    static constexpr int KeyCount = 0
#define VOCARD_EXTRA_COUNT(name, english) +1
        VOCARD_EXTRA_KEYS(VOCARD_EXTRA_COUNT)
#undef VOCARD_EXTRA_COUNT
        ;

    // Starts with the built-in English texts.
    ExtraTexts();

    // The text in force for the key, markers such as %1 still in it. It is returned by value, so a
    // caller's copy stays as it was when another language is loaded later; a window that is to
    // follow the change has to ask again. For a text that depends on a number, counted() picks
    // between two keys and gets the wording from here.
    QString text(Key key) const
    {
        // The cast is needed because a scoped enum does not convert to an integer by itself. The
        // index is not checked: it is in range for each named Key, but a Key made by casting some
        // other number would read outside the array.
        return m_texts[static_cast<size_t>(key)];
    }
    // The name as spelled in the list above, which is also what stands before "=" in a language
    // file. Matching is exact, upper and lower case included, so renaming an entry makes existing
    // files lose their translation of it and fall back to English. Static, as the name does not
    // depend on the language loaded.
    static QString keyName(Key key);
    // The English text from the list, whatever language is loaded; text() gives the one in force.
    // For a key that the language file leaves out, the two are the same.
    static QString builtInText(Key key);

    // A counted text: `one` where the language's plural rule takes the
    // singular for n, else `other` (the rule of Qt's translations: English,
    // Italian and most languages one for 1 alone; French and Portuguese 0 and
    // 1 too). A language file that gives `other` without `one` says every
    // count its way. The caller puts the number in with arg().
    QString counted(Key one, Key other, qint64 n) const;

    // Back to the built-in texts, then every "Key=Text" line of the given lines
    // whose key is known. Other lines are skipped.
    void load(const QStringList &lines);
    // The lines after the 71st of a language file. False when the file cannot be
    // read; the texts are then the built-in ones.
    bool loadLanguageFile(const QString &path);

private:
    // One text per key, at the index of its Key value. The strings start out empty, so the
    // constructor has to fill in the built-in texts before the first text() call; each later load
    // starts from those again, so that nothing of the previous language stays.
    std::array<QString, KeyCount> m_texts;
    // Runs parallel to m_texts, with the same index. The text alone cannot tell where it came
    // from, since a file may repeat the English wording or give an empty one, and counted() needs
    // to know: when the file gives the plural but not the singular, the plural serves for 1 as
    // well. The braces set each flag to false; without them the bool values would be indeterminate
    // until first written.
    std::array<bool, KeyCount> m_given {}; // by the language file, not built in
};
