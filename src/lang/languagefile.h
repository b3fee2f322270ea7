#pragma once

#include "lang/stringhe.h"

#include <QList>
#include <QString>
#include <QStringList>

class ActivityLog;

// Loads a language file: line n becomes the text of the n-th key. A short file
// repeats its last line for the remaining keys (an empty file empties them all);
// the "Key=Text" lines after the last key set the extra texts (ExtraTexts),
// every other extra text back to its built-in one. A file that cannot be opened is logged
// and leaves every text as it was. True when the file was opened; read, when
// given, then holds its lines for the rest of the file's use (infoTextOf).
bool CaricaLingua(
    Stringhe &obj, const QString &path, ActivityLog &log, QStringList *read = nullptr);

// The "TestoInfo=" lines after the last key, when a file has any: the Info
// tab's text in that language, one line of the file per line of the text
// ("{version}" stands for the program's version). Empty for a file without them, or one that cannot
// be read: the built-in text is shown then.
QString infoTextIn(const QString &path);
// The same from the lines of a file already read.
QString infoTextOf(const QStringList &lines);

// One caption that a language sets: a control (by object name) and the key
// whose text it shows. For the tab control, `tab` is the page whose tab text is
// set; -1 for every other control.
struct CaptionTarget {
    const char *control;
    Stringhe::Key key;
    int tab = -1;
};

// Every localised caption, in the order they are set.
const QList<CaptionTarget> &captionTargets();

// The language files of a folder as the language list shows them: the file
// names matching "*.lan" (case ignored, as on Windows), sorted by name with
// case ignored. Empty when the folder does not exist.
QStringList languageFilesIn(const QString &folder);
bool languagesFolderExists(const QString &folder);

// The log line written when the language folder is missing.
QString languagesFolderMissingLine(const QString &folder);
