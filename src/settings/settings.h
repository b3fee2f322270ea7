#pragma once

#include <QString>
#include <QtGlobal>

class ExtraTexts;

// The five values the settings file Vocard.ini carries from one run to the next.
// The member initialisers are the values used when the file is missing.
struct VocardSettings {
    QString fileLingua = QStringLiteral("English.lan");
    int previousPort = 1;
    quint8 numUtenti = 8;
    quint8 byteConfig = 0;
    bool modello14 = false;
};

struct SettingsLoad {
    bool found = false; // false: the file could not be opened, values are the defaults
    VocardSettings values;
};

// Reads the four lines of the settings file. A file that opens always gives
// values that pass the rules below, whatever its lines hold:
//   line 1  the whole line is the language file name (empty when the line is missing);
//   line 2  "COM" + port: the number from the 4th character on; 0, negative or
//           above 32 gives port 1;
//   line 3  number of users: 0, not a multiple of 8, above 32 or not a byte gives 8;
//   line 4  V, a 16-bit value: model 1.4 or later when 0 <= V <= 255, the
//           configuration byte is the low 8 bits of V.
// A missing line (a short file) is read as the text of the line before it.
SettingsLoad readSettings(const QString &path);

// Writes the four lines, each ended by CR LF; the old file is replaced only once
// the new one is complete. False when the file cannot be written.
bool writeSettings(const QString &path, const VocardSettings &values);

// The message shown when the settings cannot be written to path, in the
// language of texts, the path as the system writes it.
QString settingsNotSavedText(const QString &path, const ExtraTexts &texts);

// The two log lines written, Italian first, when the settings file is missing.
QString settingsNotFoundItalian(const QString &fileName);
QString settingsNotFoundEnglish(const QString &fileName);
