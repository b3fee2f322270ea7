#pragma once

#include "lang/textkey.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Texts added after the 71 lines of the language files were fixed. A language
// file carries them as "Key=Text" lines after its 71st line; a file without
// them, or without one of them, keeps the built-in English text for it, so every
// language file made for earlier versions still works unchanged. Each folder
// keeps its own keys (archive/archivekeys.h and the like), so a new text
// rebuilds only the folder that shows it.
class ExtraTexts {
public:
    // A key of any folder's table (lang/textkey.h).
    using Key = TextKey;

    // Starts with the built-in English texts.
    ExtraTexts();

    QString text(Key key) const;
    static QString keyName(Key key);
    static QString builtInText(Key key);

    // A counted text: `one` where the language's plural rule takes the
    // singular for n, else `other` (the rule of Qt's translations: English,
    // Italian and most languages one for 1 alone; French and Portuguese 0 and
    // 1 too). A language file that gives `other` without `one` says every
    // count its way. The caller puts the number in with arg().
    QString counted(Key one, Key other, qint64 n) const;

    // Back to the built-in texts, then every "Key=Text" line of the given lines
    // (a later line for a key wins).
    void load(const QStringList &lines);
    // The lines after the 71st of a language file. False when the file cannot be
    // read; the texts are then the built-in ones.
    bool loadLanguageFile(const QString &path);

private:
    // What the language file gives, by key: a key it does not give keeps its
    // built-in text.
    QHash<QString, QString> m_given;
};
