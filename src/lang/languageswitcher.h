#pragma once

#include <QString>
#include <functional>

class ActivityLog;
class Stringhe;

// The operator's language choice. Holds the current language file name
// (`FileLingua`, also read from and written to the settings file) and the folder
// the language list shows; the window supplies how a language is applied to its
// captions and how the default entry names are rebuilt.
class LanguageSwitcher {
public:
    // Loads the file at path into the strings and sets every caption.
    using ApplyLanguage = std::function<void(const QString &path)>;
    // Rebuilds the default entry names in the new language, unless the names came
    // from a rights file (the window knows which).
    using RegenerateNames = std::function<void()>;

    LanguageSwitcher(Stringhe &strings, ActivityLog &log);

    QString FileLingua() const { return m_fileLingua; }
    void setFileLingua(const QString &fileName) { m_fileLingua = fileName; }

    QString folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }

    // The folder, a separator and the file name.
    QString pathOf(const QString &fileName) const;
    QString currentPath() const { return pathOf(m_fileLingua); }

    void setApplyLanguage(ApplyLanguage apply) { m_apply = std::move(apply); }
    void setRegenerateNames(RegenerateNames regenerate) { m_regenerate = std::move(regenerate); }

    // The operator chose a file in the language list. Choosing the current file
    // (exact, case-sensitive comparison) does nothing. Otherwise the file becomes
    // current, is applied, the default names follow, and the choice is logged.
    // True when the language changed.
    bool choose(const QString &fileName);

private:
    Stringhe &m_strings;
    ActivityLog &m_log;
    QString m_fileLingua;
    QString m_folder;
    ApplyLanguage m_apply;
    RegenerateNames m_regenerate;
};
