/*
 * Holds the folder's texts in one list of pairs, a key name and its English wording, from which
 * the ViewerKey table is made. The list takes a macro X and applies it to each pair, so what a
 * pair becomes is decided by whoever expands it. Code then asks ExtraTexts for a text by key, such
 * as ViewerKey::PulsSalva. Markers like %1 are filled by the caller with QString::arg, so a
 * reworded text must keep the markers its callers fill. Some texts come as a pair for one and for
 * many, such as MessUnAvviso and MessNumAvvisi.
 */
#pragma once

#include "lang/textkey.h"

// The texts of this folder, by the names the language files give them (see ExtraTexts).
#define VOCARD_VIEWER_KEYS(X)                                                                      \
    X(TitoloArchivio, "Call archive")                                                              \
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
    X(MessDirittiArchiviati, "Rights archived for %1.")                                            \
    X(MessPreparaArchivio, "Preparing the call archive for faster sorting and totals...")          \
    X(MessArchivioNonPreparato,                                                                    \
        "The call archive could not be prepared for faster sorting and totals (%1).")              \
    X(MessCategorieNonSalvate,                                                                     \
        "The categories could not be saved in the call archive (%1); they are tried again at the " \
        "next preparation.")                                                                       \
    X(ColCsvData, "Date")                                                                          \
    X(ColCsvOra, "Time")                                                                           \
    X(ColCsvNumero, "Number")                                                                      \
    X(MessComandoNessuno, "no command")                                                            \
    X(MessComandoNonAvviato, "%1 could not be started (%2)")                                       \
    X(MessComandoScaduto, "%1 did not end within %2 s and was stopped")                            \
    X(MessComandoAnomalo, "%1 ended abnormally")                                                   \
    X(MessComandoCodice, "%1 exited with code %2")                                                 \
    X(NomiMesiBrevi, "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec")                            \
    X(DescrRapportoUtenti, "Users:")                                                               \
    X(NomeFileChiamate, "calls")                                                                   \
    X(NomeFileRapporto, "report")                                                                  \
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
    X(MessRegistroNonScritto,                                                                      \
        "The access log of the call archive cannot be written (%1): nothing was shown or "         \
        "written.")                                                                                \
    X(MessEsportNonAnnotata,                                                                       \
        "The access log of the call archive could not note this (%1); it went ahead, as its "      \
        "numbers are masked.")                                                                     \
    X(MessSoloMascherati,                                                                          \
        "This login may see the dialled numbers only with their last digits hidden.")              \
    X(MessSoloConteggi, "This login may read only the counts per day and the access log.")         \
    X(TitoloAvvisi, "Alerts")                                                                      \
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
    X(PulsTuttiAvvisi, "Every alert")                                                              \
    X(ColRegOraUtc, "Time (UTC)")                                                                  \
    X(ColRegUtente, "User")                                                                        \
    X(ColRegComputer, "Host")                                                                      \
    X(ColRegLogin, "Server login")                                                                 \
    X(MessUnaChiamata, "%1 call")                                                                  \
    X(MessAvvisoConfermato, "%1 alert acknowledged.")                                              \
    X(MessAvvisoRicontrollato, "%1 new alert in the period.")                                      \
    X(MessUnAvviso, "%1 alert")                                                                    \
    X(MessNumAvvisi, "%1 alerts")                                                                  \
    X(MessUnoDaConfermare, "%1 not yet acknowledged")                                              \
    X(MessDaConfermare, "%1 not yet acknowledged")                                                 \
    X(NomeElencoIlleggibile, "it could not be read, so it is not replaced")                        \
    X(PulsNomi, "Names...")                                                                        \
    X(TitoloNomi, "User names")                                                                    \
    X(ColDalGiorno, "From")                                                                        \
    X(DescrNomi,                                                                                   \
        "Each user's names with the day each holds from (YYYY-MM-DD; empty: from the beginning). " \
        "A call shows the name its user had on its day.")                                          \
    X(PulsAggiungiNome, "Add")                                                                     \
    X(PulsTogliNome, "Remove")                                                                     \
    X(MessNomiNonSalvati, "The names could not be saved: %1")                                      \
    X(MessNomiRigaDialogo, "Row %1: %2")                                                           \
    X(MessServerLento,                                                                             \
        "The archive's server did not answer within %1 seconds; the list may be incomplete. Try "  \
        "a shorter period or a narrower filter, or try again later.")                              \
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
    X(MessImpConNote, "Done, with what is said below.")                                            \
    X(PulsAnnulla, "Cancel")

// The list is handed over by name, so a new pair is added only above. Each line of the list but
// its last needs the closing backslash, and a // comment inside would swallow the entries after
// it, since lines are joined before comments are removed. Commas within quotes do not split a
// pair. A long text is written as adjacent literals that the language joins without a space, so
// the space before a closing quote is part of the text. The number of a marker, not its place in
// the sentence, decides which arg call fills it.
VOCARD_TEXT_TABLE(ViewerKey, VOCARD_VIEWER_KEYS)
