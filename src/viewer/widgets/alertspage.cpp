/*
 * Shows the archive's alerts in a table with a filter by rule, and lets the user acknowledge them,
 * edit the rules and apply the rules again to the period. The owner first tells the page with
 * setArchive whether an archive is open and writable, then passes the window's filter to reload.
 * Reloads end in reloadNow, which joins that filter with the page's own two choices, fills the
 * model and gets the counts. The line below the table is made by showCounts from the last counts
 * and a short note on the last action; reloadNow clears the note, so an action that reloads sets
 * its note afterwards.
 */
#include "viewer/widgets/alertspage.h"

#include "viewer/archivereader.h"

#include "archive/archivedcall.h"
#include "archive/callarchive.h"
#include "base/dialogs.h"
#include "base/texthelpers.h"
#include "lang/extratexts.h"
#include "viewer/alertlines.h"
#include "viewer/viewerkeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using K = ViewerKey;

// The order of the rules in the combo box. It stays the same in every language, which lets
// retranslate restore the choice by its index.
const AlertRule::Kind kKinds[]
    = { AlertRule::Kind::OutOfHours, AlertRule::Kind::Watch, AlertRule::Kind::FirstAbroad,
          AlertRule::Kind::Burst, AlertRule::Kind::Quota, AlertRule::Kind::Emergency };

} // namespace

// Builds the widgets without texts, connects them, then lets retranslate fill in the words.
// Parents own the widgets and the model; the archive and the texts are used from outside, and
// dialogs may be null.
AlertsPage::AlertsPage(CallArchive &archive, const ExtraTexts &texts, const EntryNameBook &names,
    Dialogs *dialogs, QWidget *parent)
    : QWidget(parent)
    , m_archive(archive)
    , m_texts(texts)
    , m_dialogs(dialogs)
    , m_model(new AlertsModel(texts, names, this))
{
    m_kindLabel = new QLabel(this);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("AlertKind"));
    m_openOnly = new QCheckBox(this);
    // Set before the signal is connected, so this first choice starts no reload.
    m_openOnly->setChecked(true);
    auto *filters = new QHBoxLayout;
    filters->addWidget(m_kindLabel);
    filters->addWidget(m_kind, 1);
    filters->addWidget(m_openOnly);

    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // A fixed row height, taken from the font, spares the table from measuring the contents of its
    // rows.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Every column whole: a narrow tab scrolls the table sideways.
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setMinimumWidth(fontMetrics().averageCharWidth() * 30);
    const QFontMetrics fm = m_table->fontMetrics();
    const int pad = fm.averageCharWidth() * 3;
    // Starting widths for a table still without rows, measured on sample texts; reloadNow later
    // fits the columns to their contents.
    m_table->setColumnWidth(
        AlertsModel::DateTime, fm.horizontalAdvance(QStringLiteral("2026-12-31 23:59")) + pad);
    m_table->setColumnWidth(AlertsModel::User, fm.horizontalAdvance(QStringLiteral("0000")) + pad);
    m_table->setColumnWidth(AlertsModel::Rule, fm.horizontalAdvance(QStringLiteral("x")) * 28);

    m_count = new QLabel(this);
    m_acknowledge = new QPushButton(this);
    m_acknowledge->setObjectName(QStringLiteral("AlertAcknowledge"));
    m_rules = new QPushButton(this);
    m_recheck = new QPushButton(this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_count, 1);
    buttons->addWidget(m_acknowledge);
    auto *more = new QHBoxLayout;
    more->addStretch(1);
    more->addWidget(m_recheck);
    more->addWidget(m_rules);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    layout->addLayout(more);

    connect(m_kind, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { reloadNow(); });
    connect(m_openOnly, &QCheckBox::toggled, this, [this] { reloadNow(); });
    connect(m_acknowledge, &QPushButton::clicked, this, &AlertsPage::acknowledgeSelected);
    connect(m_rules, &QPushButton::clicked, this, &AlertsPage::editRules);
    connect(m_recheck, &QPushButton::clicked, this, &AlertsPage::recheckPeriod);
    retranslate();
    // Starts as closed and read only, so the three writing buttons stay disabled until the owner
    // reports an open, writable archive.
    setArchive(false, true);
}

// Only records the state and sets the buttons; the rows stay as they are until the next reload.
// All three buttons lead to writes, so an archive open read only can still be listed and filtered
// but not changed.
void AlertsPage::setArchive(bool open, bool readOnly)
{
    m_open = open;
    m_readOnly = readOnly;
    for (QPushButton *b : { m_acknowledge, m_rules, m_recheck })
        b->setEnabled(open && !readOnly);
}

void AlertsPage::retranslate()
{
    m_kindLabel->setText(m_texts.text(K::DescrRegola));
    // On the first call the combo box is empty and its index is -1, which becomes 0, the entry for
    // all rules. Later calls keep the index chosen, for example 3 for the third rule.
    const int kind = std::max(0, m_kind->currentIndex());
    {
        // Clearing and refilling the box changes its current index several times. Unblocked, each
        // change would start a reload, some with a choice the user never made.
        const QSignalBlocker block(m_kind);
        m_kind->clear();
        // The value -1 stands for all rules; the other entries carry the number of their kind,
        // which reloadNow reads back.
        m_kind->addItem(m_texts.text(K::NomeTutteRegole), -1);
        for (AlertRule::Kind k : kKinds)
            m_kind->addItem(alertKindName(k, m_texts), int(k));
        m_kind->setCurrentIndex(kind);
    }
    m_openOnly->setText(m_texts.text(K::PulsSoloNonConfermati));
    m_acknowledge->setText(m_texts.text(K::PulsConfermaAvvisi));
    m_rules->setText(m_texts.text(K::PulsRegoleAvviso));
    m_recheck->setText(m_texts.text(K::PulsRicontrolla));
    m_model->retranslate();
    // Words the counts already held in the new language, without asking the database again.
    showCounts(m_counts);
}

// Keeps the filter, so that a change of the page's own choices, an acknowledgement or a recheck
// can reload the same period without the caller.
void AlertsPage::reload(const CallFilter &filter)
{
    m_filter = filter;
    reloadNow();
}

void AlertsPage::reloadNow()
{
    // The note belongs to the action before this reload. Callers that want one shown set it after
    // reloadNow returns.
    m_countNote.clear();
    if (!m_open)
        return;
    // Starts from the window's filter and narrows it by the page's own choices. With the entry for
    // all rules the data is -1, so kind is left as alertFilterFor gave it.
    AlertFilter which = alertFilterFor(m_filter);
    which.unacknowledgedOnly = m_openOnly->isChecked();
    if (const int kind = m_kind->currentData().toInt(); kind >= 0)
        which.kind = AlertRule::Kind(kind);
    m_model->setFullNumbers(m_filter.fullNumbers);
    QString error;
    // An archive of a version before alerts, read only here, has none to show.
    if (!m_model->load(m_archive.database(), which, &error) && !m_readOnly)
        showError(error);
    // Every column whole; the table scrolls sideways in a narrow tab.
    m_table->resizeColumnsToContents();
    // Counted by the database, every alert of the filter, not only the page.
    if (!m_reader) {
        // Without a reader the counts are asked for here, and the label is up to date on return.
        showCounts(CallAlerts::count(m_archive.database(), which));
        return;
    }
    // The work is in two steps: the outer function counts on the archive the reader hands it, and
    // the function it returns shows the result on this page. The filter is captured by value,
    // since it is a local variable that ends with reloadNow. A note set in the meantime is not
    // lost, because showCounts adds the current one.
    m_reader->read(ArchiveReader::AlertCounts, [this, which](CallArchive &archive) {
        const std::optional<AlertCounts> counts = CallAlerts::count(archive.database(), which);
        return ArchiveReader::Done([this, counts] { showCounts(counts); });
    });
}

// Writes the whole label anew and keeps the counts, so that callers can pass m_counts back to
// redraw it after changing only the note or the language. Without counts just the note is shown,
// or nothing.
void AlertsPage::showCounts(const std::optional<AlertCounts> &counts)
{
    m_counts = counts;
    QString text;
    // With 5 alerts of which 2 are open the English texts give "5 alerts, 2 not yet acknowledged".
    // Each number has its own choice between the wording for one and for many, so 1 alert reads "1
    // alert".
    if (counts)
        text = m_texts.counted(K::MessUnAvviso, K::MessNumAvvisi, counts->all).arg(counts->all)
            + QStringLiteral(", ")
            + m_texts.counted(K::MessUnoDaConfermare, K::MessDaConfermare, counts->open)
                  .arg(counts->open);
    // The dash is put in only when counts stand before the note.
    if (!m_countNote.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" - ")) + m_countNote;
    m_count->setText(text);
}

// Goes from the selected rows to alert ids through the model, stores the acknowledgement under the
// current user and reloads. The state is checked here too, so the method does nothing on a closed
// or read-only archive even when not called by the button.
void AlertsPage::acknowledgeSelected()
{
    if (!m_open || m_readOnly)
        return;
    QList<int> rows;
    for (const QModelIndex &i : m_table->selectionModel()->selectedRows())
        rows << i.row();
    // The ids must be taken before the reload, because row numbers hold only for the rows now
    // loaded. Without any open alert among them nothing is written and the note stays.
    const QList<qint64> ids = m_model->openIds(rows);
    if (ids.isEmpty())
        return;
    CallAlerts alerts(m_archive);
    const std::optional<qint64> done = alerts.acknowledge(ids, CallAlerts::currentUser());
    // A failure is shown, but the list is still read again, so that it matches what the archive
    // holds.
    if (!done)
        showError(alerts.lastError().message);
    reloadNow();
    if (done) {
        // Set after reloadNow, which would have cleared it. The label is redrawn from the counts
        // held at this moment; counts that a reader delivers later are shown with the same note.
        m_countNote
            = m_texts.counted(K::MessAvvisoConfermato, K::MessAvvisiConfermati, *done).arg(*done);
        showCounts(m_counts);
    }
}

// Returns whether the text was stored, which editRules uses to decide if the editor may close. A
// refusal is reported with the reason given by CallAlerts. Stored rules change no rows here: the
// list is not reloaded, only the note is shown.
bool AlertsPage::saveRules(const QString &text)
{
    CallAlerts alerts(m_archive);
    if (alerts.setRulesText(text)) {
        m_countNote = m_texts.text(K::MessRegoleSalvate);
        showCounts(m_counts);
        return true;
    }
    showError(m_texts.text(K::MessRegoleErrate).arg(alerts.lastError().message));
    return false;
}

// Edits the rules as plain text in a modal dialog. When the present text cannot be read no editor
// opens, so an empty one cannot be saved over rules that exist.
void AlertsPage::editRules()
{
    if (!m_open || m_readOnly)
        return;
    CallAlerts alerts(m_archive);
    const std::optional<QString> text = alerts.rulesText();
    if (!text) {
        showError(alerts.lastError().message);
        return;
    }
    // The dialog lives on the stack and owns its layout and widgets, so they go with it when the
    // method ends. Accepting only hides it, which is why the loop below can open it again with the
    // text as typed. Closing it without saving ends the loop.
    QDialog dialog(this);
    dialog.setWindowTitle(m_texts.text(K::TitoloRegoleAvviso));
    auto *layout = new QVBoxLayout(&dialog);
    auto *edit = new QPlainTextEdit(&dialog);
    edit->setObjectName(QStringLiteral("AlertRulesText"));
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setPlainText(*text);
    auto *box = new QDialogButtonBox(&dialog);
    box->addButton(m_texts.text(K::PulsSalva), QDialogButtonBox::AcceptRole);
    box->addButton(m_texts.text(K::PulsChiudi), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(edit, 1);
    layout->addWidget(box);
    dialog.resize(640, 420);
    // A refused text stays in the editor to be put right.
    while (dialog.exec() == QDialog::Accepted)
        if (saveRules(edit->toPlainText()))
            break;
}

// Applies the rules again to the calls of the filter's period and shows how many new alerts that
// raised. On failure the error is shown and the list and its note stay as they were.
void AlertsPage::recheckPeriod()
{
    if (!m_open || m_readOnly)
        return;
    CallAlerts alerts(m_archive);
    // Passed on only when the page has been given categories; otherwise CallAlerts goes on with
    // what it has by itself.
    if (m_categories)
        alerts.setCategories(*m_categories);
    // Only the two ends of the period are handed over. The chosen rule and the box for
    // unacknowledged alerts narrow what is listed, not what is checked, so the number reported can
    // be larger than the number of new rows seen.
    const std::optional<qint64> raised
        = alerts.recheck(alertFilterFor(m_filter).from, alertFilterFor(m_filter).to);
    if (!raised) {
        showError(alerts.lastError().message);
        return;
    }
    // Reload first, note second: the other way round the number of new alerts would be cleared
    // before it was seen.
    reloadNow();
    m_countNote = m_texts.counted(K::MessAvvisoRicontrollato, K::MessAvvisiRicontrollati, *raised)
                      .arg(*raised);
    showCounts(m_counts);
}

// Without a Dialogs object the error is dropped silently, so callers must not rely on the user
// having seen it.
void AlertsPage::showError(const QString &text)
{
    if (m_dialogs)
        m_dialogs->message(
            FormattaStringa(text, 55), m_texts.text(K::TitoloAvvisi), Dialogs::Icon::Exclamation);
}
