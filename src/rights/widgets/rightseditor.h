#pragma once

#include "rights/rightstables.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>
#include <functional>

class ActivityLog;
class Dialogs;
class QAbstractItemModel;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class RightsGridModel;
class Stringhe;

// The controls of the rights tab the editor works on. The window creates them
// (with these object names) and keeps them; the editor only binds them.
struct RightsEditorControls {
    QComboBox *ListUte = nullptr;
    QTableView *Grid1 = nullptr;
    QPlainTextEdit *InfoTab = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *RinomUte = nullptr;
    QPushButton *ElimElem = nullptr;
    QPushButton *VediTab = nullptr;
    QPlainTextEdit *TextHexCod = nullptr;
};

// The rights editor of the first tab: the entry list, the grid of its two
// lists, its description, the free-space counters, rename and delete.
class RightsEditor : public QObject {
    Q_OBJECT
public:
    // Runs the emergency-number dialog on the current text, returns its answer.
    using EmergencyDialog = std::function<QString(const QString &current)>;

    RightsEditor(const RightsEditorControls &controls, RightsTables &tabelle, Stringhe &stringhe,
        ActivityLog &log, Dialogs &dialogs, QObject *parent = nullptr);

    // Tests script the dialog; by default it is Form2 over the editor's window.
    void setEmergencyDialog(EmergencyDialog dialog) { m_emergency = std::move(dialog); }

    // A new number of users: empty tables, default names and free numbers, the
    // window title and its log line, the entry list filled again. Nothing is
    // asked here; see confermaCambioNumUtenti.
    void ImpostaNumUtenti(quint8 N);
    // Default names in the current language, then the entry list filled again:
    // a name that is the default of its entry in any of the languages (the
    // files of the language list) follows; a name typed by hand stays.
    void RigeneraNomi(const QList<Stringhe> &lingue);
    // The tables as they stand are what was last loaded, saved or set up; the
    // file buttons call it after a load or a save.
    void segnaSalvato();
    // Names or numbers changed since then.
    bool modifichePendenti() const;
    // Before a change of the number of users wipes the tables: true when nothing
    // unsaved would be lost, or the operator answers Yes.
    bool confermaCambioNumUtenti();

    // Fills the entry list from the names, keeping the selected entry.
    void RiempiListaUtenti();
    // Rewrites the grid and the free-space counters from the tables.
    void AggTabella();
    // Selects an entry as the operator would (the selection handling runs).
    void selectEntry(int voce);
    int selectedEntry() const;
    // Column headings, set once at start-up.
    void setGridHeadings(const QString &prefisso, const QString &preselezione);
    QString windowTitle() const { return m_titolo; }

    // Grid current cell as (row 1..64, column 1..2); 0 for none.
    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int column);

    // The operator's actions, also reachable from code.
    void RinomUteClick();
    void ElimElemClick();
    void VediTabClick();
    void modificaCella(); // cell activation: double click or Enter

    QString Legginumero(const QString &Numero, const QString &Cosa, qint16 Riga);

    QAbstractItemModel *gridModel() const;

    // Background of the entry list and the description for an entry's role.
    static QColor coloreRuolo(RightsTables::Ruolo ruolo);
    // The background of the selected entry in a list of that colour: a deeper
    // tone of it, under black text.
    static QColor coloreSelezione(const QColor &colore);
    // The WCAG contrast ratio of two colours (1 to 21).
    static double contrasto(const QColor &a, const QColor &b);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ListUteClick();
    void aggiornaContatore(QLabel *label, int spazio);
    void colora(QWidget *w, const QColor &c);

    RightsEditorControls c;
    RightsTables &m_tabelle;
    Stringhe &m_stringhe;
    ActivityLog &m_log;
    Dialogs &m_dialogs;
    RightsTables m_salvate;
    RightsGridModel *m_model;
    EmergencyDialog m_emergency;
    QString m_titolo;
    QPalette m_paletteLabel;
};
