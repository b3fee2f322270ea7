#pragma once

#include <QObject>
#include <QString>

class Dialogs;
class QPushButton;
class RightsEditor;
class RightsTables;
class Stringhe;

// The three rights-file buttons of the first tab: load, save, save as.
class RightsFileButtons : public QObject {
    Q_OBJECT
public:
    // appDir is where the file dialogs open.
    RightsFileButtons(QPushButton *CarNum, QPushButton *SalvNum, QPushButton *SalvaCome,
        RightsEditor &editor, RightsTables &tabelle, Stringhe &stringhe, Dialogs &dialogs,
        const QString &appDir, QObject *parent = nullptr);

    // The current rights file: the last one loaded or saved.
    QString FileNumeri() const { return m_fileNumeri; }

    void CarNumClick();
    void SalvNumClick();
    void SalvaComeClick();

Q_SIGNALS:
    // A rights file was loaded into the tables (its names are the entries' now).
    void fileLoaded();

private:
    QString filtro() const;
    bool salva(const QString &path);

    QPushButton *m_carNum;
    QPushButton *m_salvNum;
    QPushButton *m_salvaCome;
    RightsEditor &m_editor;
    RightsTables &m_tabelle;
    Stringhe &m_stringhe;
    Dialogs &m_dialogs;
    QString m_appDir;
    QString m_fileNumeri;
};
