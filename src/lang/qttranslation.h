#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QTranslator;

// Qt's own texts (the file and print dialogs, the standard buttons, the
// context menus) in the language of the operator's language file.
class QtTranslation {
public:
    QtTranslation();
    ~QtTranslation();

    // The language of a language file, as a locale name ("it"): its
    // "CodiceLingua=" line when it has one; else the language its file name
    // names, in English or in that language ("Italian.lan", "Italiano.lan",
    // "Deutsch.lan"); else "en".
    static QString localeOf(const QString &languageFilePath);
    // The same with the file's lines already read.
    static QString localeOf(const QString &languageFilePath, const QStringList &lines);

    // The folders where Qt's translations are looked for: Qt's own, then a
    // "translations" folder beside the program (a Windows installation).
    static QStringList folders();

    // Puts qtbase_<locale>.qm in place of the translation loaded before; Qt's
    // built-in English when there is none for the locale (as for "en").
    // True when a translation was loaded.
    bool apply(const QString &locale);
    QString current() const { return m_locale; }

private:
    std::unique_ptr<QTranslator> m_translator;
    QString m_locale;
};
