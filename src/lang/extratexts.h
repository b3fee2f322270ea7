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
    X(MessNessunaDiff, "No number changes.")                                                       \
    X(MessArchNulla, "Nothing was archived: %1.")                                                  \
    X(MessArchiviato,                                                                              \
        "Archived: %1 records received, %2 already in the archive, %3 new calls added")            \
    X(MessArchNuovaSerie,                                                                          \
        "the register does not continue the last one archived: cleared since, or another "         \
        "register")                                                                                \
    X(MessPendInviati, "%1 records kept back earlier were sent to the archive.")                   \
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
#define VOCARD_EXTRA_KEYS_LANGUAGE(X)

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
    X(MessSoloMascherati,                                                                          \
        "This login may see the dialled numbers only with their last digits hidden.")              \
    X(MessSoloConteggi, "This login may read only the counts per day and the access log.")         \
    X(MessRegistroAvviso,                                                                          \
        "The operation was done, but the access log of the call archive was not written: %1")      \
    X(NomeAzAvvisi, "Alerts acknowledged")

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
    X(MessAvvisiAperti, "%1 alerts, %2 not yet acknowledged")

// Every key, in the order of the sections above.
#define VOCARD_EXTRA_KEYS(X)                                                                       \
    VOCARD_EXTRA_KEYS_FIRST(X)                                                                     \
    VOCARD_EXTRA_KEYS_LANGUAGE(X)                                                                  \
    VOCARD_EXTRA_KEYS_DISPLAY(X)                                                                   \
    VOCARD_EXTRA_KEYS_PRIVACY(X)                                                                   \
    VOCARD_EXTRA_KEYS_ALERTS(X)

class ExtraTexts {
public:
    enum class Key {
#define VOCARD_EXTRA_ENUM(name, english) name,
        VOCARD_EXTRA_KEYS(VOCARD_EXTRA_ENUM)
#undef VOCARD_EXTRA_ENUM
    };
    static constexpr int KeyCount = 0
#define VOCARD_EXTRA_COUNT(name, english) +1
        VOCARD_EXTRA_KEYS(VOCARD_EXTRA_COUNT)
#undef VOCARD_EXTRA_COUNT
        ;

    // Starts with the built-in English texts.
    ExtraTexts();

    QString text(Key key) const
    {
        return m_texts[static_cast<size_t>(key)];
    }
    static QString keyName(Key key);
    static QString builtInText(Key key);

    // Back to the built-in texts, then every "Key=Text" line of the given lines
    // whose key is known. Other lines are skipped.
    void load(const QStringList &lines);
    // The lines after the 71st of a language file. False when the file cannot be
    // read; the texts are then the built-in ones.
    bool loadLanguageFile(const QString &path);

private:
    std::array<QString, KeyCount> m_texts;
};
