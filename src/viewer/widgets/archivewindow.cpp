#include "viewer/widgets/archivewindow.h"

#include "viewer/archivepreparation.h"
#include "viewer/csvwriter.h"

#include "base/dialogs.h"
#include "lang/stringhe.h"
#include "viewer/report/reportpainter.h"
#include "viewer/widgets/callcharts.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using K = ExtraTexts::Key;

// How long the filters wait for the operator to stop typing.
constexpr int kRefreshDelayMs = 150;

QString dialogFilter(const QString &description, const QString &pattern)
{
    return description + QStringLiteral("|") + pattern;
}

void fillTable(QTableWidget *w, const ReportTable &t)
{
    w->clear();
    w->setColumnCount(int(t.headings.size()));
    w->setRowCount(int(t.rows.size()));
    w->setHorizontalHeaderLabels(t.headings);
    for (int r = 0; r < t.rows.size(); ++r)
        for (int c = 0; c < t.rows.at(r).size(); ++c) {
            auto *item = new QTableWidgetItem(t.rows.at(r).at(c));
            if (t.firstNumberColumn >= 0 && c >= t.firstNumberColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (r == t.rows.size() - 1) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            w->setItem(r, c, item);
        }
    w->resizeColumnsToContents();
}

// A file on a read-only disk, or in a folder the user may not write, is shown
// as it is rather than refused.
CallArchive::Options readingOptions(
    const std::function<bool(const QString &)> &canWrite, const QString &languageFile)
{
    CallArchive::Options o;
    o.readOnlyIfUnwritable = true;
    o.canWrite = canWrite;
    if (!languageFile.isEmpty())
        o.texts.loadLanguageFile(languageFile);
    return o;
}

} // namespace

ArchiveWindow::ArchiveWindow(Environment env, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_env(std::move(env))
    , m_archive(readingOptions(m_env.canWrite, m_env.languageFile))
{
    Q_ASSERT(m_env.dialogs);
    if (!m_env.today)
        m_env.today = [] { return QDate::currentDate(); };
    if (m_env.archiveLocation.isEmpty())
        m_env.archiveLocation = CallArchive::defaultLocation(m_env.settingsFolder);
    setObjectName(QStringLiteral("ArchiveWindow"));
    if (!m_env.languageFile.isEmpty())
        m_texts.loadLanguageFile(m_env.languageFile);
    m_names.setBuiltIn(m_everyone, m_userWord);
    // Opened before the categories, which it holds.
    m_archiveOpen = m_archive.open(m_env.archiveLocation);
    loadCategories();
    m_query = std::make_unique<CallViewQuery>(m_categories, m_names);
    m_model = new CallRowsModel(*m_query, this);
    CallArchive::Options writing;
    writing.waitMs = m_env.preparationWaitMs;
    writing.texts = m_texts;
    m_preparation = new ArchivePreparation(m_env.archiveLocation, writing, this);
    connect(m_preparation, &ArchivePreparation::finished, this, &ArchiveWindow::preparationEnded);
    connect(m_preparation, &ArchivePreparation::categoriesStored, this,
        &ArchiveWindow::categoriesStored);
    connect(
        m_preparation, &ArchivePreparation::categoriesRefused, this, [this](const QString &error) {
            // An edit the archive refused; a first import tells as a preparation does.
            if (m_unstored && m_unstored->replace)
                m_categoriesError = error;
        });
    build();
    restoreState();
    retranslate();
    openArchive();
    archiveChanged();
}

ArchiveWindow::~ArchiveWindow()
{
    // A preparation still running stops after its current step; waited for here.
    delete m_preparation;
    m_preparation = nullptr;
    // The model's cursor goes before the archive's connection.
    delete m_model;
    m_model = nullptr;
    // Closed with the main window: its place is kept all the same.
    if (isVisible())
        saveState();
}

void ArchiveWindow::build()
{
    m_periodLabel = new QLabel(this);
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("ArchPeriodo"));
    m_fromLabel = new QLabel(this);
    m_from = new QDateEdit(this);
    m_toLabel = new QLabel(this);
    m_to = new QDateEdit(this);
    for (QDateEdit *e : { m_from, m_to }) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    const QDate today = m_env.today();
    m_from->setDate(QDate(today.year(), today.month(), 1));
    m_to->setDate(today);
    m_deviceLabel = new QLabel(this);
    m_device = new QComboBox(this);
    m_device->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_users = new QPushButton(this);
    m_usersMenu = new QMenu(m_users);
    m_users->setMenu(m_usersMenu);
    m_categoriesButton = new QPushButton(this);
    m_categoriesMenu = new QMenu(m_categoriesButton);
    m_categoriesButton->setMenu(m_categoriesMenu);
    m_numberLabel = new QLabel(this);
    m_number = new QLineEdit(this);
    m_number->setClearButtonEnabled(true);
    m_fullNumbers = new QCheckBox(this);

    auto *filters = new QGridLayout;
    filters->addWidget(m_periodLabel, 0, 0);
    filters->addWidget(m_period, 0, 1);
    filters->addWidget(m_fromLabel, 0, 2);
    filters->addWidget(m_from, 0, 3);
    filters->addWidget(m_toLabel, 0, 4);
    filters->addWidget(m_to, 0, 5);
    filters->addWidget(m_deviceLabel, 0, 6);
    filters->addWidget(m_device, 0, 7);
    filters->addWidget(m_users, 1, 0, 1, 2);
    filters->addWidget(m_categoriesButton, 1, 2, 1, 2);
    filters->addWidget(m_numberLabel, 1, 4);
    filters->addWidget(m_number, 1, 5);
    filters->addWidget(m_fullNumbers, 1, 6, 1, 2);
    filters->setColumnStretch(8, 1);

    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSortingEnabled(true);
    m_table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    // Fixed row heights: the view never measures the rows it has not shown.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Widths from the longest texts the columns hold, so nothing is cut.
    const QFontMetrics fm = m_table->fontMetrics();
    const int pad = fm.averageCharWidth() * 3;
    m_table->setColumnWidth(
        int(CallColumn::DateTime), fm.horizontalAdvance(QStringLiteral("2026-12-31 23:59")) + pad);
    m_table->setColumnWidth(
        int(CallColumn::User), fm.horizontalAdvance(QStringLiteral("00000")) + pad);
    m_table->setColumnWidth(
        int(CallColumn::Name), fm.horizontalAdvance(QStringLiteral("Amministrazione")) + pad);
    m_table->setColumnWidth(
        int(CallColumn::Number), fm.horizontalAdvance(QStringLiteral("0000000000000000")) + pad);
    m_table->setColumnWidth(int(CallColumn::Category),
        fm.horizontalAdvance(QStringLiteral("Emergency and public")) + pad);

    m_side = new QTabWidget(this);
    auto *totalsPage = new QWidget;
    auto *totalsLayout = new QVBoxLayout(totalsPage);
    for (int i = 0; i < 3; ++i) {
        m_totalsTitles[i] = new QLabel(totalsPage);
        QFont f = m_totalsTitles[i]->font();
        f.setBold(true);
        m_totalsTitles[i]->setFont(f);
        m_totals[i] = new QTableWidget(totalsPage);
        m_totals[i]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_totals[i]->verticalHeader()->hide();
        m_totals[i]->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_totals[i]->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        m_totals[i]->horizontalHeader()->setStretchLastSection(true);
        totalsLayout->addWidget(m_totalsTitles[i]);
        totalsLayout->addWidget(m_totals[i], 1);
    }
    auto *chartPage = new QWidget;
    auto *chartLayout = new QVBoxLayout(chartPage);
    m_periodChart = new QChartView(chartPage);
    m_userChart = new QChartView(chartPage);
    for (QChartView *v : { m_periodChart, m_userChart }) {
        v->setRenderHint(QPainter::Antialiasing);
        v->setMinimumHeight(200);
        chartLayout->addWidget(v, 1);
    }
    m_side->addTab(totalsPage, QString());
    m_side->addTab(chartPage, QString());

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->addWidget(m_table);
    m_splitter->addWidget(m_side);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);

    m_status = new QLabel(this);
    m_editCategories = new QPushButton(this);
    m_itemised = new QCheckBox(this);
    m_csv = new QPushButton(this);
    m_pdf = new QPushButton(this);
    m_print = new QPushButton(this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_editCategories);
    buttons->addSpacing(12);
    buttons->addWidget(m_itemised);
    buttons->addWidget(m_csv);
    buttons->addWidget(m_pdf);
    buttons->addWidget(m_print);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_splitter, 1);
    layout->addLayout(buttons);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kRefreshDelayMs);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { refresh(false); });
    m_totalsTimer = new QTimer(this);
    m_totalsTimer->setSingleShot(true);
    m_totalsTimer->setInterval(0);
    connect(m_totalsTimer, &QTimer::timeout, this, &ArchiveWindow::updateTotals);

    connect(m_period, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        const bool range = m_period->currentData().toInt() == CallPeriod::Range;
        m_from->setEnabled(range);
        m_to->setEnabled(range);
        scheduleRefresh();
    });
    connect(m_from, &QDateEdit::dateChanged, this, &ArchiveWindow::scheduleRefresh);
    connect(m_to, &QDateEdit::dateChanged, this, &ArchiveWindow::scheduleRefresh);
    connect(m_device, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &ArchiveWindow::scheduleRefresh);
    connect(m_number, &QLineEdit::textChanged, this, &ArchiveWindow::scheduleRefresh);
    connect(m_fullNumbers, &QCheckBox::toggled, this, &ArchiveWindow::scheduleRefresh);
    connect(m_usersMenu, &QMenu::triggered, this, &ArchiveWindow::scheduleRefresh);
    connect(m_categoriesMenu, &QMenu::triggered, this, &ArchiveWindow::scheduleRefresh);
    connect(m_editCategories, &QPushButton::clicked, this, &ArchiveWindow::editCategories);
    connect(m_csv, &QPushButton::clicked, this, &ArchiveWindow::exportCsv);
    connect(m_pdf, &QPushButton::clicked, this, &ArchiveWindow::saveReportPdf);
    connect(m_print, &QPushButton::clicked, this, &ArchiveWindow::printReport);
}

void ArchiveWindow::setLanguage(const Stringhe &strings, const QString &languageFile)
{
    m_texts.loadLanguageFile(languageFile);
    m_archive.setTexts(m_texts);
    m_everyone = strings.NomeChiunque();
    m_userWord = strings.NomeUtente();
    m_names.setBuiltIn(m_everyone, m_userWord);
    retranslate();
    fillUsers(m_knownUsers);
    // The default categories by their names in the new language.
    useCategoryRules(m_categories.rules());
    fillCategories();
    refresh();
}

void ArchiveWindow::retranslate()
{
    setWindowTitle(m_texts.text(K::TitoloArchivio));
    m_periodLabel->setText(m_texts.text(K::DescrPeriodo));
    const int period = m_period->count() > 0 ? m_period->currentIndex() : m_initialPeriod;
    {
        const QSignalBlocker block(m_period);
        m_period->clear();
        m_period->addItem(m_texts.text(K::NomePeriodoTutto), int(CallPeriod::All));
        m_period->addItem(m_texts.text(K::NomeMeseCorrente), int(CallPeriod::ThisMonth));
        m_period->addItem(m_texts.text(K::NomeMeseScorso), int(CallPeriod::LastMonth));
        m_period->addItem(m_texts.text(K::NomeAnnoCorrente), int(CallPeriod::ThisYear));
        m_period->addItem(m_texts.text(K::NomeIntervallo), int(CallPeriod::Range));
        m_period->setCurrentIndex(period);
    }
    const bool range = m_period->currentData().toInt() == CallPeriod::Range;
    m_from->setEnabled(range);
    m_to->setEnabled(range);
    m_fromLabel->setText(m_texts.text(K::DescrDal));
    m_toLabel->setText(m_texts.text(K::DescrAl));
    m_deviceLabel->setText(m_texts.text(K::DescrDispositivo));
    if (m_device->count() > 0)
        m_device->setItemText(0, m_texts.text(K::NomeTuttiDispositivi));
    m_numberLabel->setText(m_texts.text(K::DescrNumeroContiene));
    m_fullNumbers->setText(m_texts.text(K::PulsNumeriCompleti));
    m_side->setTabText(0, m_texts.text(K::TitoloTotali));
    m_side->setTabText(1, m_texts.text(K::TitoloGrafico));
    m_totalsTitles[0]->setText(m_texts.text(K::TitoloPerUtente));
    m_totalsTitles[1]->setText(m_texts.text(K::TitoloPerCategoria));
    m_totalsTitles[2]->setText(m_texts.text(K::TitoloPerMese));
    m_editCategories->setText(m_texts.text(K::PulsCategorie));
    m_itemised->setText(m_texts.text(K::PulsConElenco));
    m_csv->setText(m_texts.text(K::PulsEsportaCsv));
    m_pdf->setText(m_texts.text(K::PulsRapportoPdf));
    m_print->setText(m_texts.text(K::PulsStampa));
    m_model->setHeadings({ m_texts.text(K::ColDataOra), m_texts.text(K::ColUtente),
                             m_texts.text(K::ColNome), m_texts.text(K::ColNumero),
                             m_texts.text(K::ColCategoria), m_texts.text(K::ColDispositivo) },
        m_texts.text(K::NomeSenzaData));
    fillCategories();
}

void ArchiveWindow::openArchive()
{
    if (!m_archiveOpen) {
        showError(m_archive.lastError().message);
        return;
    }
    // Nothing that would write: the preparation, and the categories whose
    // keys it would write into the archive.
    m_editCategories->setEnabled(!m_archive.isReadOnly());
    showStatus(QString());
    prepareArchive();
}

void ArchiveWindow::prepareArchive()
{
    // Until the counts, the keys and the indexes are there the window shows
    // the same rows and totals, worked out from the calls, only slower; where
    // the archive cannot be written it stays so.
    if (!m_archiveOpen || m_archive.isReadOnly())
        return;
    if (!m_preparation->isRunning() && !m_unstored
        && ArchivePreparation::isPrepared(m_archive.database(), m_archive.dialect(), m_categories))
        return;
    m_preparing = true;
    m_preparationStarted = false;
    m_preparationError.reset();
    showStatus(m_shown ? m_texts.text(K::MessNumChiamate).arg(m_shown->totals.total()) : QString());
}

void ArchiveWindow::startPreparation()
{
    // Started once the first totals are shown: on two cores a preparation
    // running beside the first reads of a large archive slows them severalfold.
    if (!m_preparing || m_preparationStarted)
        return;
    m_preparationStarted = true;
    m_preparation->prepare(m_categories, m_unstored);
}

void ArchiveWindow::preparationEnded(bool ok, const QString &error)
{
    m_preparing = false;
    if (!ok)
        m_preparationError = error;
    // The table and the totals read the keys and the counts now.
    refresh();
    m_preparationError.reset();
    m_categoriesError.reset();
}

void ArchiveWindow::categoriesStored(const QList<CategoryRule> &archiveRules)
{
    if (!m_unstored)
        return;
    if (m_unstored->replace) {
        if (m_unstored->rules == archiveRules)
            m_unstored.reset();
        return;
    }
    m_unstored.reset();
    // Another PC gave the archive its categories first: those count here too.
    if (archiveRules != m_categories.rules()) {
        useCategoryRules(archiveRules);
        fillCategories();
    }
}

void ArchiveWindow::useCategoryRules(const QList<CategoryRule> &rules)
{
    m_categories = CallCategories(rules, m_texts.text(K::NomeCatAltro), &m_texts);
}

void ArchiveWindow::showStatus(const QString &text)
{
    QString note;
    if (isReadOnly())
        note = m_texts.text(K::MessSolaLettura);
    else if (m_preparing)
        note = m_texts.text(K::MessPreparaArchivio);
    else if (m_categoriesError)
        note = m_texts.text(K::MessCategorieNonSalvate).arg(*m_categoriesError);
    else if (m_preparationError)
        note = m_texts.text(K::MessArchivioNonPreparato).arg(*m_preparationError);
    m_status->setText(
        text.isEmpty() || note.isEmpty() ? text + note : text + QStringLiteral("  ") + note);
}

void ArchiveWindow::loadCategories()
{
    // The archive's table, which every PC reads. One without any takes the
    // file beside the settings (or the defaults) once, stored by the
    // preparation: a store here would wait for another program's write lock.
    const QString path = QDir(m_env.settingsFolder).filePath(CallCategories::fileName());
    const std::optional<CallArchive::CategoryTable> table
        = m_archiveOpen ? m_archive.categoryTable() : std::nullopt;
    if (table && table->kept) {
        useCategoryRules(table->rules);
    } else {
        const std::optional<QList<CategoryRule>> fromFile = CallCategories::readFile(path);
        useCategoryRules(fromFile ? *fromFile : CallCategories::defaultRules(m_texts));
        if (table && !m_archive.isReadOnly())
            m_unstored = ArchivePreparation::CategoryStore { m_categories.rules(), false };
    }
    // The file stays as an export of the table, to edit by hand and import.
    if (!QFile::exists(path))
        CallCategories::save(path, m_categories.rules());
}

void ArchiveWindow::archiveChanged()
{
    if (!m_archiveOpen)
        return;
    QSqlDatabase db = m_archive.database();
    loadEntryNames(db, m_names);
    const QString device = m_device->currentIndex() > 0 ? m_device->currentText() : QString();
    {
        const QSignalBlocker block(m_device);
        m_device->clear();
        m_device->addItem(m_texts.text(K::NomeTuttiDispositivi));
        m_device->addItems(m_archive.devices());
        m_device->setCurrentIndex(std::max(0, m_device->findText(device)));
    }
    fillUsers(archiveUsers(db));
    // Categories the archive refused before get another pass.
    if (m_unstored && !m_preparing)
        prepareArchive();
    refresh(false);
}

void ArchiveWindow::fillUsers(const QList<int> &users)
{
    QList<int> checked;
    for (QAction *a : m_usersMenu->actions())
        if (a->isChecked())
            checked << a->data().toInt();
    m_knownUsers = users;
    m_usersMenu->clear();
    const QString device = m_device->currentIndex() > 0 ? m_device->currentText() : QString();
    for (int u : users) {
        QAction *a = m_usersMenu->addAction(
            QString::number(u) + QStringLiteral("  ") + m_names.name(device, u));
        a->setCheckable(true);
        a->setChecked(checked.contains(u));
        a->setData(u);
    }
    m_users->setText(m_texts.text(checked.isEmpty() ? K::NomeTuttiUtenti : K::DescrUtentiFiltro));
}

void ArchiveWindow::fillCategories()
{
    QStringList checked;
    for (QAction *a : m_categoriesMenu->actions())
        if (a->isChecked())
            checked << a->text();
    m_categoriesMenu->clear();
    const QStringList &names = m_categories.names();
    for (int i = 0; i < names.size(); ++i) {
        QAction *a = m_categoriesMenu->addAction(names.at(i));
        a->setCheckable(true);
        a->setChecked(checked.contains(names.at(i)));
        a->setData(i);
    }
}

CallFilter ArchiveWindow::currentFilter() const
{
    CallFilter f;
    CallPeriod p;
    p.kind = CallPeriod::Kind(m_period->currentData().toInt());
    p.rangeFrom = m_from->date();
    p.rangeTo = m_to->date();
    const QDate today = m_env.today();
    f.setDays(p.from(today), p.to(today));
    if (m_device->currentIndex() > 0)
        f.device = m_device->currentText();
    for (QAction *a : m_usersMenu->actions())
        if (a->isChecked())
            f.users << a->data().toInt();
    for (QAction *a : m_categoriesMenu->actions())
        if (a->isChecked())
            f.categories << a->data().toInt();
    f.numberContains = m_number->text().trimmed();
    f.fullNumbers = m_fullNumbers->isChecked();
    return f;
}

void ArchiveWindow::scheduleRefresh()
{
    m_refreshTimer->start();
}

void ArchiveWindow::refresh(bool totalsNow)
{
    m_refreshTimer->stop();
    m_totalsTimer->stop();
    const CallFilter f = currentFilter();
    int selectedUsers = int(f.users.size());
    m_users->setText((selectedUsers
            ? m_texts.text(K::DescrUtentiFiltro) + QStringLiteral(" (%1)").arg(selectedUsers)
            : m_texts.text(K::NomeTuttiUtenti)));
    m_categoriesButton->setText((f.categories.isEmpty()
            ? m_texts.text(K::NomeTutteCategorie)
            : m_texts.text(K::DescrCategorie) + QStringLiteral(" (%1)").arg(f.categories.size())));
    if (!m_archiveOpen)
        return;
    m_model->setFilter(f);
    if (!m_model->reload(m_archive.database())) {
        showError(m_model->lastError());
        startPreparation();
        return;
    }
    if (totalsNow)
        updateTotals();
    else
        m_totalsTimer->start();
}

void ArchiveWindow::updateTotals()
{
    m_totalsTimer->stop();
    if (!m_archiveOpen)
        return;
    m_shown = reportData(false);
    if (m_shown)
        showTotals(*m_shown);
    startPreparation();
}

std::optional<CallReportData> ArchiveWindow::reportData(bool itemised)
{
    CallReportRequest request;
    request.filter = currentFilter();
    request.itemised = itemised;
    const int kind = m_period->currentData().toInt();
    if (kind != CallPeriod::All && kind != CallPeriod::Range)
        request.periodText = m_period->currentText() + QStringLiteral(" (")
            + reportPeriodText(request.filter, m_texts) + QLatin1Char(')');
    QString error;
    std::optional<CallReportData> data
        = buildCallReport(m_archive.database(), *m_query, request, m_texts, &error);
    if (!data)
        showError(error);
    return data;
}

void ArchiveWindow::showTotals(const CallReportData &data)
{
    showStatus(m_texts.text(K::MessNumChiamate).arg(data.totals.total()));
    fillTable(m_totals[0], data.perUser);
    fillTable(m_totals[1], data.perCategory);
    fillTable(m_totals[2], data.perMonth);
    // The views own their charts: setting a new one deletes the old.
    QChart *old = m_periodChart->chart();
    m_periodChart->setChart(makePeriodChart(data));
    delete old;
    old = m_userChart->chart();
    m_userChart->setChart(makeUserChart(data));
    delete old;
}

void ArchiveWindow::showError(const QString &text)
{
    m_status->setText(m_texts.text(K::MessErrArchivio).arg(text));
}

std::optional<QString> ArchiveWindow::askSavePath(
    int description, int title, const QString &pattern)
{
    if (!m_archiveOpen)
        return std::nullopt;
    Dialogs::FileRequest r;
    r.filter = dialogFilter(m_texts.text(K(description)), pattern);
    r.title = m_texts.text(K(title));
    r.folder = m_env.settingsFolder;
    r.initialName = pattern;
    return m_env.dialogs->saveFile(r);
}

void ArchiveWindow::tellWritten(const QString &path, bool written, const QString &why)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (written) {
        m_status->setText(m_texts.text(K::MessFileScritto).arg(shown));
        return;
    }
    QString text = m_texts.text(K::MessErrFile).arg(shown);
    if (!why.isEmpty())
        text += QStringLiteral("\r\n(") + why + QLatin1Char(')');
    m_env.dialogs->message(text, windowTitle(), Dialogs::Icon::Exclamation);
}

void ArchiveWindow::exportCsv()
{
    const std::optional<QString> path
        = askSavePath(int(K::DescrFileCsv), int(K::PulsEsportaCsv), QStringLiteral("*.csv"));
    if (!path)
        return;
    CallCsv::Failure failure;
    const bool written
        = CallCsv::write(m_archive.database(), *m_query, currentFilter(), *path, m_texts, &failure)
              .has_value();
    tellWritten(*path, written, failure.text);
}

void ArchiveWindow::saveReportPdf()
{
    const std::optional<QString> path
        = askSavePath(int(K::DescrFilePdf), int(K::PulsRapportoPdf), QStringLiteral("*.pdf"));
    if (!path)
        return;
    const std::optional<CallReportData> data = reportData(m_itemised->isChecked());
    QString error;
    if (data) {
        const bool written = writeCallReportPdf(*path, *data, &error);
        tellWritten(*path, written, error);
    }
}

void ArchiveWindow::printReport()
{
    if (!m_archiveOpen)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_texts.text(K::TitoloRapporto));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<CallReportData> data = reportData(m_itemised->isChecked());
    if (data)
        paintCallReport(printer, *data);
}

void ArchiveWindow::editCategories()
{
    if (isReadOnly())
        return;
    QDialog dialog(this);
    dialog.setWindowTitle(m_texts.text(K::PulsCategorie).remove(QStringLiteral("...")));
    auto *layout = new QVBoxLayout(&dialog);
    auto *help = new QLabel(m_texts.text(K::DescrCategorieFile), &dialog);
    help->setWordWrap(true);
    auto *edit = new QPlainTextEdit(&dialog);
    edit->setObjectName(QStringLiteral("CategoriesText"));
    edit->setTabChangesFocus(false);
    edit->setPlainText(
        CallCategories::format(CallCategories::shownRules(m_categories.rules(), m_texts))
            .remove(QLatin1Char('\r')));
    auto *box = new QDialogButtonBox(&dialog);
    box->addButton(m_texts.text(K::PulsSalva), QDialogButtonBox::AcceptRole);
    box->addButton(m_texts.text(K::PulsChiudi), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(help);
    layout->addWidget(edit, 1);
    layout->addWidget(box);
    dialog.resize(420, 360);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Shown at once; the preparation stores them before it keys the calls.
    useCategoryRules(
        CallCategories::storedRules(CallCategories::parse(edit->toPlainText()), m_texts));
    m_unstored = ArchivePreparation::CategoryStore { m_categories.rules(), true };
    prepareArchive();
    fillCategories();
    refresh();
}

void ArchiveWindow::restoreState()
{
    QSettings s(QDir(m_env.settingsFolder).filePath(settingsFileName()), QSettings::IniFormat);
    if (!restoreGeometry(s.value(QStringLiteral("geometry")).toByteArray()))
        resize(1100, 640);
    m_splitter->restoreState(s.value(QStringLiteral("splitter")).toByteArray());
    m_initialPeriod = std::clamp(s.value(QStringLiteral("period"), 0).toInt(), 0, 4);
    m_fullNumbers->setChecked(s.value(QStringLiteral("fullNumbers"), false).toBool());
    m_itemised->setChecked(s.value(QStringLiteral("itemised"), false).toBool());
    const QDate from = s.value(QStringLiteral("from")).toDate();
    const QDate to = s.value(QStringLiteral("to")).toDate();
    if (from.isValid())
        m_from->setDate(from);
    if (to.isValid())
        m_to->setDate(to);
}

void ArchiveWindow::saveState()
{
    QSettings s(QDir(m_env.settingsFolder).filePath(settingsFileName()), QSettings::IniFormat);
    s.setValue(QStringLiteral("geometry"), saveGeometry());
    s.setValue(QStringLiteral("splitter"), m_splitter->saveState());
    s.setValue(QStringLiteral("period"), m_period->currentIndex());
    s.setValue(QStringLiteral("fullNumbers"), m_fullNumbers->isChecked());
    s.setValue(QStringLiteral("itemised"), m_itemised->isChecked());
    s.setValue(QStringLiteral("from"), m_from->date());
    s.setValue(QStringLiteral("to"), m_to->date());
}

void ArchiveWindow::closeEvent(QCloseEvent *event)
{
    saveState();
    event->accept();
}
