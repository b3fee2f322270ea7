/*
 * Runs an import of old downloads on a worker thread and shows its progress, its rows and their
 * notes in a dialog. The worker takes one step at a time and queues copies of its state to the
 * window's thread, where stepDone paints them and ended closes the run. A non-null m_thread marks
 * a run in progress, from start until ended. The stop flag, shared by both threads, is read
 * between steps, so a step under way is finished first.
 */
#include "viewer/widgets/legacyimportdialog.h"
#include "viewer/viewerkeys.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

using K = ViewerKey;

// The texts are taken from m_setup because the parameter has already been moved from. Stop stays
// disabled until start has something to stop.
LegacyImportDialog::LegacyImportDialog(Setup setup, QWidget *parent)
    : QDialog(parent)
    , m_setup(std::move(setup))
    , m_texts(m_setup.import.texts)
    , m_stopAsked(std::make_shared<std::atomic<bool>>(false))
{
    setObjectName(QStringLiteral("LegacyImportDialog"));
    setWindowTitle(m_texts.text(K::TitoloImportaVecchi));
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_bar = new QProgressBar(this);
    m_table = new QTableWidget(0, LegacyImport::columnTitles(m_texts).size(), this);
    m_table->setHorizontalHeaderLabels(LegacyImport::columnTitles(m_texts));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_notes = new QPlainTextEdit(this);
    m_notes->setReadOnly(true);
    // Past 10000 lines the oldest notes are dropped from the top.
    m_notes->setMaximumBlockCount(10000);
    m_stop = new QPushButton(m_texts.text(K::PulsImpFerma), this);
    m_close = new QPushButton(m_texts.text(K::PulsChiudi), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    layout->addWidget(m_table, 3);
    layout->addWidget(m_notes, 1);
    layout->addLayout(buttons);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        m_stopAsked->store(true);
        m_stop->setEnabled(false);
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    m_stop->setEnabled(false);
    resize(760, 420);
}

// Blocks until the step under way is done, since the worker uses this object as the target of its
// calls. Calls still queued by then are discarded by Qt with the dialog.
LegacyImportDialog::~LegacyImportDialog()
{
    if (m_thread) {
        m_stopAsked->store(true);
        m_thread->wait();
        delete m_thread;
    }
}

// Does nothing while a run is in progress. After ended it can be called again, with the flag and
// rows reset.
void LegacyImportDialog::start(const QStringList &paths)
{
    if (m_thread)
        return;
    m_stopAsked->store(false);
    m_rows.clear();
    showRows();
    m_stop->setEnabled(true);
    m_close->setEnabled(false);
    // An empty range shows a busy bar until the first stepDone brings the number of steps.
    m_bar->setRange(0, 0);
    const Setup setup = m_setup;
    const std::shared_ptr<std::atomic<bool>> stop = m_stopAsked;
    // The archive is opened and written on the thread alone; only copies of
    // the rows come back, queued to this dialog, which outlives the thread.
    m_thread = QThread::create([this, setup, stop, paths] {
        LegacyImport legacy(setup.import);
        legacy.plan(LegacyImport::filesOf(paths));
        std::unique_ptr<CallArchive> archive;
        bool openFailed = false;
        // Opens the archive when a step first asks for it and hands out the same one afterwards. A
        // failure is remembered, so opening is not tried twice.
        const auto archiveFor = [&](QString &why) -> CallArchive * {
            if (!archive && !openFailed) {
                archive = std::make_unique<CallArchive>(setup.archiveOptions);
                if (!archive->open(setup.archiveLocation)) {
                    why = archive->lastError().message;
                    archive.reset();
                    openFailed = true;
                }
            }
            return archive.get();
        };
        bool stopped = false;
        int taken = 0; // the bar stays where a stop left it
        while (!legacy.atEnd()) {
            QMetaObject::invokeMethod(
                this,
                [this, done = legacy.done(), steps = legacy.steps(), next = legacy.nextName(),
                    rows = legacy.rows()] { stepDone(done, steps, next, rows); },
                Qt::QueuedConnection);
            // Checked after the post above, so the rows of the last step are shown even when the
            // run ends here. A failed open alone leaves stopped false.
            if (stop->load() || openFailed) {
                stopped = stop->load();
                legacy.stop();
                break;
            }
            legacy.step(archiveFor);
            taken = legacy.done();
        }
        // Closed on this thread, before the dialog is told of the end.
        archive.reset();
        QMetaObject::invokeMethod(
            this,
            [this, rows = legacy.rows(), stopped, taken, steps = legacy.steps()] {
                stepDone(taken, steps, QString(), rows);
                ended(stopped);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

void LegacyImportDialog::stepDone(
    int done, int steps, const QString &next, const QList<LegacyImport::Row> &rows)
{
    // At least 1, as a range of 0 to 0 would bring the busy bar back.
    m_bar->setRange(0, std::max(1, steps));
    m_bar->setValue(done);
    if (!next.isEmpty())
        m_status->setText(m_texts.text(K::MessImpInCorso).arg(done + 1).arg(steps).arg(next));
    // Looks only at rows not shown before, so it must run before m_rows is replaced: with 3 rows
    // held and 5 received, the last 2 are checked. One step's calls are thus announced once.
    const bool stored = std::any_of(rows.begin() + std::min(m_rows.size(), rows.size()), rows.end(),
        [](const LegacyImport::Row &r) { return r.callsNew > 0; });
    m_rows = rows;
    showRows();
    if (stored)
        emit archiveChanged();
}

void LegacyImportDialog::ended(bool stopped)
{
    if (m_thread) {
        // This call may arrive just before the thread's function returns, and a running QThread
        // must not be deleted.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    // True for an empty list too; a stop takes precedence over it in the text chosen below.
    const bool whole = std::all_of(
        m_rows.begin(), m_rows.end(), [](const LegacyImport::Row &r) { return r.whole; });
    m_status->setText(m_texts.text(stopped ? K::MessImpFermata
            : whole                        ? K::MessImpFinita
                                           : K::MessImpConNote));
    m_stop->setEnabled(false);
    m_close->setEnabled(true);
    emit finished();
}

void LegacyImportDialog::showRows()
{
    m_table->setRowCount(int(m_rows.size()));
    QStringList notes;
    for (int r = 0; r < m_rows.size(); ++r) {
        const QStringList cells = LegacyImport::cells(m_rows.at(r), m_texts);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (c >= 2 && c <= 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, c, item);
        }
        notes += m_rows.at(r).notes;
    }
    m_table->resizeColumnsToContents();
    m_notes->setPlainText(notes.join(u'\n'));
    m_notes->setVisible(!notes.isEmpty());
}

void LegacyImportDialog::closeEvent(QCloseEvent *event)
{
    // Closed while a file is being stored: it stops after that file.
    if (m_thread) {
        // The dialog stays open until ended has run, and then has to be closed again.
        m_stopAsked->store(true);
        m_stop->setEnabled(false);
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so the same rule is kept here.
void LegacyImportDialog::reject()
{
    if (m_thread) {
        m_stopAsked->store(true);
        m_stop->setEnabled(false);
        return;
    }
    QDialog::reject();
}
