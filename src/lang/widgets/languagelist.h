#pragma once

#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QString>

// Binds the language list "EleFileLingua": it shows the language files of a
// folder, nothing selected, and reports the file the operator picks.
class LanguageListBinder : public QObject {
    Q_OBJECT
public:
    static constexpr const char *ListName = "EleFileLingua";

    explicit LanguageListBinder(QListWidget *list, QObject *parent = nullptr);

    // Fills the list with the folder's "*.lan" files. A missing folder leaves the
    // list empty; false then, so the window can log languagesFolderMissingLine().
    bool showFolder(const QString &folder);

    QString folder() const { return m_folder; }
    bool folderExists() const;
    QListWidget *list() const { return m_list; }

Q_SIGNALS:
    void languageChosen(const QString &fileName);

private:
    void onSelectionChanged();

    QPointer<QListWidget> m_list;
    QString m_folder;
    bool m_filling = false;
};
