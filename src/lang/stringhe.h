/*
 * Defines the localisable texts once, as a macro list, and expands that list into the key enum,
 * the key count and one getter and setter per key. A key's position in the list is at the same
 * time its enum value, its index in m_texts and its line in a language file, counted from 0. The
 * accessors, the access by Key and the access by name all reach the same array, so a text written
 * one way is read back by the others. Texts known by name instead of by line are kept apart in
 * ExtraTexts.
 */
#pragma once

#include "lang/extratexts.h"

#include <QString>
#include <QStringList>
#include <array>

// The 71 localisable texts, in the order of the lines of a language file.
// Each entry pairs the key with its built-in English text; the built-in texts
// are worded exactly as Languages/English.lan, so a language file that cannot
// be loaded still leaves readable captions and messages.
#define VOCARD_STRINGHE_KEYS(X)                                                                    \
    X(NomeTab1, "Prefixes and preselections")                                                      \
    X(NomeTab2, "Call register")                                                                   \
    X(NomeTab3, "Parameters")                                                                      \
    X(NomeTab4, "Info")                                                                            \
    X(TitoloDirittiUte, "User dialling rights")                                                    \
    X(DescrCaratteri, "Free space:")                                                               \
    X(RinominaUtente, "Rename")                                                                    \
    X(CaricaPref, "Load")                                                                          \
    X(SalvaPref, "Save")                                                                           \
    X(SalvaComePref, "Save as")                                                                    \
    X(VediPref, "View")                                                                            \
    X(EliminaPref, "Delete")                                                                       \
    X(InviaPref, "Upload")                                                                         \
    X(TitoloAcquisChiam, "Call register download and export")                                      \
    X(AcquisChiam, "Download")                                                                     \
    X(AzzeraChiam, "Clear")                                                                        \
    X(TitoloParam, "Device operating and communication parameters")                                \
    X(DescrCOM, "Serial port")                                                                     \
    X(DescrPassword, "Administrator access code")                                                  \
    X(DescrAnno, "Year of the first stored call")                                                  \
    X(DescrOrologio, "Set the Vocard clock to the current date and time")                          \
    X(PulsInvOra, "Set clock")                                                                     \
    X(DescrFileTesto, "Text files")                                                                \
    X(DescrTuttiFi, "All files")                                                                   \
    X(TitoloFinApriFi, "Open rights file")                                                         \
    X(TitoloFinSalvaFi, "Save as")                                                                 \
    X(UtenteTab, "User")                                                                           \
    X(CifreTab, "Digits")                                                                          \
    X(GiornoTab, "Day")                                                                            \
    X(MeseTab, "Month")                                                                            \
    X(OraTab, "Hour")                                                                              \
    X(MinutiTab, "Minute")                                                                         \
    X(NumChiamTab, "Dialled number")                                                               \
    X(MessRegVuoto, "The call register of the device is empty.")                                   \
    X(MessErrPriFile, "The file cannot be read, or it is not a rights file.")                      \
    X(NomeChiunque, "Everyone")                                                                    \
    X(NomeUtente, "User")                                                                          \
    X(NomeLiberi, "Free numbers")                                                                  \
    X(NomePrefisso, "Prefix")                                                                      \
    X(NomePreselezione, "Preselection")                                                            \
    X(MessPremAnnulla,                                                                             \
        "Use only the symbols 0 to 9, *, #, A, B and C. Press Cancel to leave the number "         \
        "unchanged.")                                                                              \
    X(TitoloPremAnnulla, "Enter number")                                                           \
    X(DescrUtente0,                                                                                \
        "Rights for everyone. The numbers of this entry apply to every user of the device.")       \
    X(DescrLiberi,                                                                                 \
        "Free numbers. Every user may always dial these numbers, such as emergency and "           \
        "toll-free numbers.")                                                                      \
    X(DescrUtenti1, "Rights that apply to ")                                                       \
    X(DescrUtenti2, " only.")                                                                      \
    X(Finito, "Done.")                                                                             \
    X(AvvisoSvuotaReg,                                                                             \
        "Every call stored in the register of the device will be deleted. Do you want to "         \
        "continue?")                                                                               \
    X(TitoloAttenz, "Warning")                                                                     \
    X(MessErrSer,                                                                                  \
        "The serial port cannot be opened. Check that the chosen port exists and that no other "   \
        "program is using it.")                                                                    \
    X(MessRinom1, "Enter the new name for '")                                                      \
    X(MessRinom2, "Entry number: ")                                                                \
    X(ErrCod,                                                                                      \
        "The device did not answer in time. Check the cable, the serial port and the access "      \
        "code.")                                                                                   \
    X(MessAggOraOK, "The device clock has been set to the current date and time.")                 \
    X(MessBenvenuto, "Welcome to the Vocard configuration program.")                               \
    X(TitoloAggPorte, "Refresh ports")                                                             \
    X(TutteLePorte, "Show all ports (1-16)")                                                       \
    X(DescrNumUtenti, "Number of users")                                                           \
    X(Utenti, "users")                                                                             \
    X(SelezLingua, "Language selected: ")                                                          \
    X(TipoVocard, "Vocard model")                                                                  \
    X(FramParamTemporali, "Time parameters")                                                       \
    X(PulsVocardMagUg14, "Vocard 1.4 or later")                                                    \
    X(Config1Bit7, "Bit 7")                                                                        \
    X(Config1Bit6, "Bit 6")                                                                        \
    X(Config1Bit5, "Bit 5")                                                                        \
    X(Config1Bit4, "Bit 4")                                                                        \
    X(Config1Bit3, "Bit 3")                                                                        \
    X(Config1Bit2, "Bit 2")                                                                        \
    X(Config1Bit1, "Bit 1")                                                                        \
    X(Config1Bit0, "Bit 0")

// Every caption and message text of the system, one per key. The window owns one
// object for the whole run; loading a language file overwrites its texts.
class Stringhe {
public:
    // The values follow the list from 0 without gaps: NomeTab1 is 0, NomeTab2 is 1 and Config1Bit0
    // is 70. CaricaLingua relies on this when it casts a line index to a Key. Moving an entry in
    // the list therefore gives its neighbours other lines of the language files that already
    // exist, and those files would have to be reordered with it.
    enum class Key {
// Only the name is used here; the English text is dropped. The comma after the last enumerator is
// allowed.
#define VOCARD_STRINGHE_ENUM(name, english) name,
        VOCARD_STRINGHE_KEYS(VOCARD_STRINGHE_ENUM)
#undef VOCARD_STRINGHE_ENUM
    };
    // The list expands to one "+1" for each entry, so three entries would give 0 +1 +1 +1 = 3. The
    // result is a compile-time constant, which lets it size m_texts and the built-in table and be
    // tested by the assertion below. It is also the index of the first line after the keys in a
    // language file.
    static constexpr int KeyCount = 0
#define VOCARD_STRINGHE_COUNT(name, english) +1
        VOCARD_STRINGHE_KEYS(VOCARD_STRINGHE_COUNT)
#undef VOCARD_STRINGHE_COUNT
        ;

    // Starts with the built-in English texts.
    Stringhe();

// For SelezLingua this makes SelezLingua() and setSelezLingua(text). The getter has the same name
// as the enumerator, which works because Key is a scoped enum: its names stay inside Key and have
// to be written Key::SelezLingua. With a plain enum both names would fall in the class and clash.
#define VOCARD_STRINGHE_ACCESSORS(name, english)                                                   \
    QString name() const                                                                           \
    {                                                                                              \
        return m_texts[static_cast<size_t>(Key::name)];                                            \
    }                                                                                              \
    void set##name(const QString &text)                                                            \
    {                                                                                              \
        m_texts[static_cast<size_t>(Key::name)] = text;                                            \
    }
    // A new list entry gets its getter and setter here without further code, and a renamed one
    // breaks every caller at compile time instead of reading an empty text at run time, as value()
    // would.
    VOCARD_STRINGHE_KEYS(VOCARD_STRINGHE_ACCESSORS)
#undef VOCARD_STRINGHE_ACCESSORS

    QString text(Key key) const
    {
        // The index is not checked, so a Key cast from an integer must lie between 0 and KeyCount
        // - 1. The text is returned by value: a string fetched before a language is loaded keeps
        // the old wording.
        return m_texts[static_cast<size_t>(key)];
    }
    // Stores the text as given, an empty one included, and does nothing more. A caption already on
    // the screen keeps its old text until setCaptions runs again. The index has the same limits as
    // in text().
    void setText(Key key, const QString &text)
    {
        m_texts[static_cast<size_t>(key)] = text;
    }

    // By key name, as the caption setter and the name regenerator read them.
    // An unknown key reads as empty and cannot be written.
    QString value(const QString &key) const;
    // False when the key is unknown, and then nothing is changed. Names are compared exactly, so
    // "nometab1" does not find NomeTab1.
    bool setValue(const QString &key, const QString &text);

    // Key names in language-file order.
    static const QStringList &keys();
    // The way back from a Key to its name: Key::NomeTab2 has the value 1, and item 1 of keys() is
    // "NomeTab2". It holds because the names and the enum come from the same list.
    static QString keyName(Key key)
    {
        return keys().at(static_cast<int>(key));
    }
    // Reads the constant table and not m_texts, so the English wording stays available whatever
    // language has been loaded.
    static QString builtInText(Key key);

    // The texts added after the 71 lines, in the same language: what is loaded
    // with the 71 texts is loaded with them.
    const ExtraTexts &extra() const
    {
        return m_extra;
    }
    // The writable form, through which CaricaLingua hands over the lines after the keys. Both
    // forms return a reference to the member, so it must not be used after this object is gone.
    ExtraTexts &extra()
    {
        return m_extra;
    }

private:
    // One text per key, indexed by the value of the Key. The constructor fills every element, so a
    // text can be read before any language file has been loaded.
    std::array<QString, KeyCount> m_texts;
    // Kept outside the array because these texts are found by "Key=" and not by line number: they
    // can grow in number without moving any of the lines before them.
    ExtraTexts m_extra;
};

// Stops the build when an entry is added to or taken from the list alone. With 72 keys,
// CaricaLingua would take the first "Key=Text" line as the text of the last key, and the extra
// texts would start one line too late. The count says nothing about the order: two entries that
// change places still pass.
static_assert(Stringhe::KeyCount == 71, "a language file has 71 lines");
