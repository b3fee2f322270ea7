/*
 * Connects the controls of the rights tab to the shared RightsTables. Selecting an entry points
 * the grid model at it and refreshes the counters, colours and description; editing, renaming and
 * deleting change the tables first and then refresh what is shown. A second copy of the tables,
 * m_salvate, marks the last saved state, and unsaved changes are found by comparing the two. Code
 * that changes the tables from outside has to call RiempiListaUtenti or AggTabella for the
 * controls to follow.
 */
#include "rightseditor.h"

#include "base/activitylog.h"
#include "base/dialogs.h"
#include "base/texthelpers.h"
#include "form2.h"
#include "lang/stringhe.h"
#include "rights/dialsymbols.h"
#include "rights/rightsgridmodel.h"
#include "rights/rightstexts.h"

#include <QAbstractItemView>
#include <QBrush>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <cmath>

namespace {

// A number the device image cannot carry stands out in red.
class ColouredGridModel : public RightsGridModel {
public:
    using RightsGridModel::RightsGridModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
            const auto problem = NumberProblem(RightsGridModel::data(index, ProblemRole).toInt());
            // An empty value leaves the cell in the view's own colours.
            if (problem == NumberProblem::None)
                return QVariant();
            return role == Qt::BackgroundRole ? QBrush(QColor(255, 0, 0)) : QBrush(Qt::white);
        }
        return RightsGridModel::data(index, role);
    }
};

// Our texts carry CR LF line ends; the text boxes want a plain line feed.
QString perVista(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// The tables, language, log and dialogs are held by reference and must outlive the editor.
// m_salvate starts as a copy of the tables, so nothing counts as unsaved at first. VediTab and
// TextHexCod may be null; the other controls are used unchecked.
RightsEditor::RightsEditor(const RightsEditorControls &controls, RightsTables &tabelle,
    Stringhe &stringhe, ActivityLog &log, Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , c(controls)
    , m_tabelle(tabelle)
    , m_stringhe(stringhe)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_salvate(tabelle)
    , m_model(new ColouredGridModel(tabelle, this))
{
    // The window is looked up when the dialog runs, not now, so the tab may still be placed in its
    // final window after this constructor.
    m_emergency
        = [this](const QString &current) { return Form2::run(c.ListUte->window(), current); };

    c.Grid1->setModel(m_model);
    // No typing straight into cells: a new number has to pass the checks in modificaCella.
    c.Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    c.Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    c.Grid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab moves on to the next control instead of walking through the 128 cells.
    c.Grid1->setTabKeyNavigation(false);
    // 300, 1800 and 1800 twips.
    c.Grid1->verticalHeader()->setFixedWidth(20);
    c.Grid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    c.Grid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // At 15 twips to the pixel, 1800 twips are 120 pixels, and the 300 of the row header are 20.
    c.Grid1->horizontalHeader()->resizeSection(0, 120);
    c.Grid1->horizontalHeader()->resizeSection(1, 120);
    c.Grid1->installEventFilter(this);
    connect(c.Grid1, &QAbstractItemView::doubleClicked, this, [this] { modificaCella(); });

    c.InfoTab->setReadOnly(true);
    c.Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c.Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Kept so that a counter can go back from red to its normal colour.
    m_paletteLabel = c.Label1->palette();

    connect(c.ListUte, &QComboBox::currentIndexChanged, this, [this] { ListUteClick(); });
    connect(c.RinomUte, &QPushButton::clicked, this, &RightsEditor::RinomUteClick);
    connect(c.ElimElem, &QPushButton::clicked, this, &RightsEditor::ElimElemClick);
    if (c.VediTab)
        connect(c.VediTab, &QPushButton::clicked, this, &RightsEditor::VediTabClick);
}

void RightsEditor::ImpostaNumUtenti(quint8 N)
{
    m_tabelle.ImpostaNumUtenti(N, m_stringhe);
    m_titolo = RightsTexts::titoloFinestra(N, m_stringhe.Utenti());
    c.ListUte->window()->setWindowTitle(m_titolo);
    m_log.AggRegistro(m_titolo);
    // The fresh tables become the saved state, so the default names and free numbers just set do
    // not count as unsaved edits.
    segnaSalvato();
    RiempiListaUtenti();
}

void RightsEditor::RigeneraNomi(const QList<Stringhe> &lingue)
{
    // New default names are no edit of the operator's; names typed stay.
    const bool pulite = !modifichePendenti();
    m_tabelle.RigeneraNomiPredefiniti(m_stringhe, lingue);
    // With edits pending the old snapshot stays, so they are still reported as unsaved after the
    // change of language.
    if (pulite)
        segnaSalvato();
    RiempiListaUtenti();
}

void RightsEditor::segnaSalvato()
{
    m_salvate = m_tabelle;
}

bool RightsEditor::modifichePendenti() const
{
    return !m_tabelle.stessoContenuto(m_salvate);
}

bool RightsEditor::confermaCambioNumUtenti()
{
    // The question is put only when there are unsaved changes; otherwise the answer is true at
    // once.
    return !modifichePendenti()
        || m_dialogs.askYesNoDefaultNo(
            FormattaStringa(RightsTexts::domandaCambioNumUtenti(m_stringhe.extra()), 55), QString(),
            Dialogs::Icon::Exclamation);
}

void RightsEditor::RiempiListaUtenti()
{
    // Read before the list is cleared, which loses the selection.
    const int prima = c.ListUte->currentIndex();
    {
        // The fill itself selects nothing; the selection below runs the handling once.
        const QSignalBlocker blocker(c.ListUte);
        c.ListUte->clear();
        for (int i = 0; i < m_tabelle.NumVoci(); ++i)
            c.ListUte->addItem(RightsTexts::voceLista(i, m_tabelle.NomiUtenti(i)), i);
        // Adding the first item to an empty combo box selects it, so the selection is taken back
        // here.
        c.ListUte->setCurrentIndex(-1);
    }
    // With nothing selected before, nothing is selected now. An index past the new end falls back
    // to entry 0: going from 16 users to 8 leaves entries 0 to 8, so 12 becomes 0, while 8 stays
    // and now means the free numbers.
    if (prima >= 0)
        selectEntry(prima < m_tabelle.NumVoci() ? prima : 0);
}

void RightsEditor::selectEntry(int voce)
{
    if (voce < 0 || voce >= c.ListUte->count())
        return;
    {
        // Qt sends no signal when the index does not change. Blocking it and calling ListUteClick
        // directly makes the handling run exactly once, even for the entry already selected.
        const QSignalBlocker blocker(c.ListUte);
        c.ListUte->setCurrentIndex(voce);
    }
    ListUteClick();
}

int RightsEditor::selectedEntry() const
{
    return c.ListUte->currentIndex();
}

void RightsEditor::ListUteClick()
{
    const int e = selectedEntry();
    if (e < 0)
        return;
    // The model must know the entry before AggTabella refreshes the grid from it.
    m_model->setVoce(e);
    AggTabella();
    const QColor colore = coloreRuolo(m_tabelle.ruolo(e));
    colora(c.ListUte, colore);
    colora(c.InfoTab, colore);
    c.InfoTab->setPlainText(perVista(RightsTexts::descrizione(m_tabelle, e, m_stringhe)));
}

void RightsEditor::AggTabella()
{
    // The current cell is noted before the model refresh and set again at the end, so the operator
    // keeps the place whatever the refresh does to the selection.
    const int riga = currentRow();
    const int colonna = currentColumn();
    m_model->aggiorna();
    const int e = selectedEntry();
    if (e >= 0) {
        aggiornaContatore(c.Label1, m_tabelle.spazioLibero(e, 1));
        aggiornaContatore(c.Label2, m_tabelle.spazioLibero(e, 2));
    }
    setCurrentCell(riga, colonna);
}

void RightsEditor::aggiornaContatore(QLabel *label, int spazio)
{
    label->setText(QString::number(spazio));
    // Starting from the saved palette clears an earlier red. A list needing 520 of its 512 nibbles
    // shows -8 in red; one needing exactly 512 shows 0 in the normal colour.
    QPalette p = m_paletteLabel;
    if (spazio < 0)
        p.setColor(QPalette::WindowText, QColor(255, 0, 0));
    label->setPalette(p);
}

void RightsEditor::colora(QWidget *w, const QColor &colore)
{
    // The selection in a deeper tone of the entry's colour, its text black:
    // readable on every colour an entry takes.
    const QColor selezione = coloreSelezione(colore);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colore);
    p.setColor(QPalette::Button, colore);
    p.setColor(QPalette::Window, colore);
    // The disabled group keeps its own text and highlight colours.
    for (QPalette::ColorGroup g : { QPalette::Active, QPalette::Inactive }) {
        p.setColor(g, QPalette::Highlight, selezione);
        p.setColor(g, QPalette::HighlightedText, Qt::black);
        p.setColor(g, QPalette::Text, Qt::black);
        p.setColor(g, QPalette::ButtonText, Qt::black);
    }
    w->setPalette(p);
    // Native combo boxes ignore the palette; a style sheet colours them everywhere.
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        combo->setStyleSheet(QStringLiteral("QComboBox { background-color: %1; color: black; "
                                            "selection-background-color: %2; "
                                            "selection-color: black; }")
                                 .arg(colore.name(), selezione.name()));
        // The drop-down list is a widget of its own, so it gets the palette as well.
        combo->view()->setPalette(p);
    }
}

QColor RightsEditor::coloreSelezione(const QColor &colore)
{
    // Divides the brightness by 1.35 and keeps the hue: 255, 191, 191 becomes roughly 189, 141,
    // 141.
    return colore.darker(135);
}

double RightsEditor::contrasto(const QColor &a, const QColor &b)
{
    const auto luminanza = [](const QColor &c) {
        // Undoes the sRGB gamma, since luminance is a weighted sum of linear light, not of the
        // stored channel values.
        const auto lineare = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lineare(c.redF()) + 0.7152 * lineare(c.greenF())
            + 0.0722 * lineare(c.blueF());
    };
    const double la = luminanza(a), lb = luminanza(b);
    // Lighter over darker, so the order of the arguments does not matter. Black and white give
    // 1.05 / 0.05 = 21, two equal colours 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void RightsEditor::setGridHeadings(const QString &prefisso, const QString &preselezione)
{
    m_model->setIntestazioni(prefisso, preselezione);
}

int RightsEditor::currentRow() const
{
    const QModelIndex i = c.Grid1->currentIndex();
    // The model counts rows from 0 and the tables from 1, which leaves 0 free to mean no current
    // cell.
    return i.isValid() ? i.row() + 1 : 0;
}

int RightsEditor::currentColumn() const
{
    const QModelIndex i = c.Grid1->currentIndex();
    return i.isValid() ? i.column() + 1 : 0;
}

void RightsEditor::setCurrentCell(int row, int column)
{
    // A position outside the grid, such as the 0, 0 of no current cell, clears the current cell.
    if (row >= 1 && row <= RightsTables::NumRighe && column >= 1 && column <= 2)
        c.Grid1->setCurrentIndex(m_model->index(row - 1, column - 1));
    else
        c.Grid1->setCurrentIndex(QModelIndex());
}

void RightsEditor::modificaCella()
{
    const int r = currentRow();
    const int col = currentColumn();
    const int e = selectedEntry();
    if (r == 0 || col == 0 || e < 0)
        return;
    // A number goes only right after the last one of its list, never past a gap.
    if (r > 1 && m_tabelle.DirittiUtente(e, col, r - 1).isEmpty())
        return;

    const QString attuale = m_tabelle.DirittiUtente(e, col, r);
    QString nuovo;
    // The first prefix of the last entry, the free numbers, is the emergency number and has its
    // own dialog. With 8 users that is entry 8, row 1, column 1.
    if (e == m_tabelle.NumUtenti() && r == 1 && col == 1)
        nuovo = m_emergency(attuale);
    else
        nuovo = Legginumero(attuale, m_model->intestazione(col), qint16(r));
    // An empty answer changes nothing; a number is removed through ElimElemClick.
    if (nuovo.isEmpty())
        return;
    switch (checkNumber(nuovo)) {
    case NumberProblem::None:
        break;
    case NumberProblem::NotADialSymbol:
        return;
    case NumberProblem::TooLong:
        m_dialogs.message(
            FormattaStringa(RightsTexts::messaggioTroppoLungo(m_stringhe.extra()), 55), QString(),
            Dialogs::Icon::Exclamation);
        return;
    }

    // Row and column go back to counting from 0 for the model.
    m_model->setData(m_model->index(r - 1, col - 1), nuovo);
    if (r < RightsTables::NumRighe)
        setCurrentCell(r + 1, col);
    // Runs after the move to the next row, because it restores whichever cell is current. Row r is
    // now filled, so Enter on the next row passes the gap check and numbers can be entered one
    // after another.
    AggTabella();
}

QString RightsEditor::Legginumero(const QString &Numero, const QString &Cosa, qint16 Riga)
{
    const QString prompt
        = RightsTexts::promptNumero(Cosa, Riga, m_tabelle.NomiUtenti(selectedEntry()), m_stringhe);
    return m_dialogs.inputBox(prompt, m_stringhe.TitoloPremAnnulla(), Numero);
}

void RightsEditor::RinomUteClick()
{
    const int e = selectedEntry();
    if (e < 0)
        return;
    const QString nome = m_tabelle.NomiUtenti(e);
    const QString risposta
        = m_dialogs.inputBox(RightsTexts::promptRinomina(e, nome, m_stringhe), nome, QString());
    // A name the rights file cannot carry back would be lost, or shift every list.
    const RightsFile::NameProblem problema = RightsFile::checkNome(risposta);
    if (problema != RightsFile::NameProblem::None) {
        m_dialogs.message(
            FormattaStringa(RightsTexts::messaggioNome(problema, m_stringhe.extra()), 55),
            QString(), Dialogs::Icon::Exclamation);
        return;
    }
    // An empty answer keeps the old name.
    if (!risposta.isEmpty())
        m_tabelle.setNomeUtente(e, risposta);
    // Refilling also selects the entry again, which rewrites the description that contains a
    // user's name.
    RiempiListaUtenti();
}

void RightsEditor::ElimElemClick()
{
    const int r = currentRow();
    const int col = currentColumn();
    const int e = selectedEntry();
    if (r == 0 || col == 0 || e < 0)
        return;
    // The rows below move up and the current cell stays, so pressing the button again deletes the
    // number that followed.
    m_tabelle.EliminaElemento(e, col, r);
    AggTabella();
}

void RightsEditor::VediTabClick()
{
    const int e = selectedEntry();
    if (e < 0 || !c.TextHexCod)
        return;
    // TabUte returns the image as last built, so it is rebuilt first to include recent edits. This
    // leaves modifichePendenti unaffected, since images are not compared.
    m_tabelle.CreaTabUte();
    c.TextHexCod->setPlainText(perVista(RightsTexts::vistaEsadecimale(m_tabelle.TabUte(e))));
}

QAbstractItemModel *RightsEditor::gridModel() const
{
    return m_model;
}

QColor RightsEditor::coloreRuolo(RightsTables::Ruolo ruolo)
{
    switch (ruolo) {
    case RightsTables::Ruolo::Chiunque:
        return QColor(255, 191, 191);
    case RightsTables::Ruolo::Liberi:
        return QColor(191, 255, 191);
    case RightsTables::Ruolo::Utente:
        break;
    }
    return QColor(255, 255, 191);
}

bool RightsEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps a key from the grid. Both Enter keys open the cell for editing, and
    // plain printable characters are dropped; arrows, Tab and Ctrl or Alt combinations go on to
    // the view.
    if (watched == c.Grid1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            modificaCella();
            return true;
        }
        // Typing would jump to a matching cell; the grid has no such search.
        const bool comando = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        if (!comando && !key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
    }
    return QObject::eventFilter(watched, event);
}
