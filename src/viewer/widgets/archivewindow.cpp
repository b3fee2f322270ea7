/*
 * Shows an archive of phone calls as a filtered table beside tabs with totals, charts, alerts and
 * an access log, and exports or prints what the filters choose. A change in a filter widget runs
 * through scheduleRefresh to refresh, which reads the rows on the window's connection and then has
 * updateTotals count on a reader's thread; showTotals puts the result on screen. Writing the
 * categories and the archive's keys is left to a background preparation, which starts after those
 * first totals and ends in another refresh. The login's rights and whether the archive is writable
 * decide which tabs and buttons work. Exports, reports and the showing of full numbers pass
 * through logAccess before they go ahead.
 */
#include "viewer/widgets/archivewindow.h"

#include "archive/entrynames.h"
#include "viewer/archivepreparation.h"
#include "viewer/archivereader.h"
#include "viewer/csvwriter.h"

#include "archive/archivekeys.h"
#include "base/dialogs.h"
#include "base/logging.h"
#include "lang/exporttitles.h"
#include "lang/stringhe.h"
#include "viewer/report/reportpainter.h"
#include "viewer/retentionnotice.h"
#include "viewer/viewerkeys.h"
#include "viewer/widgets/callcharts.h"
#include "viewer/widgets/legacyimportdialog.h"
#include "viewer/widgets/retentiondialog.h"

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
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

using K = ViewerKey;

// How long the filters wait for the operator to stop typing.
constexpr int kRefreshDelayMs = 150;

// Joins the two halves of a file dialog entry with a bar: "CSV files" and "*.csv" give "CSV
// files|*.csv".
QString dialogFilter(const QString &description, const QString &pattern)
{
    return description + QStringLiteral("|") + pattern;
}

// Rebuilds one totals table from scratch. The last row is set in bold because it holds the total,
// which is also why sizeColumns leaves the last row out when it looks for category names.
void fillTable(QTableWidget *w, const ReportTable &t)
{
    w->clear();
    w->setColumnCount(int(t.headings.size()));
    w->setRowCount(int(t.rows.size()));
    w->setHorizontalHeaderLabels(t.headings);
    for (int r = 0; r < t.rows.size(); ++r)
        for (int c = 0; c < t.rows.at(r).size(); ++c) {
            auto *item = new QTableWidgetItem(t.rows.at(r).at(c));
            // A negative firstNumberColumn means that no column holds numbers. With 1, column 0
            // keeps its left alignment and the columns from 1 on are aligned right.
            if (t.firstNumberColumn >= 0 && c >= t.firstNumberColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (r == t.rows.size() - 1) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            w->setItem(r, c, item);
        }
    // Each column as wide as its texts, once, and the table as wide as its
    // columns and as tall as its rows: it scrolls only where the page has no
    // room for them (the page shares its height out, see build).
    w->resizeColumnsToContents();
    const int frame = 2 * w->frameWidth();
    // Room for the vertical scroll bar is counted even while it is hidden. Otherwise, when the
    // page squeezes the table and the bar appears, it would cover part of the last column, and the
    // horizontal bar is switched off in build.
    int width = frame + w->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < w->columnCount(); ++c)
        width += w->columnWidth(c);
    const int row = w->verticalHeader()->defaultSectionSize();
    const int top = frame + w->horizontalHeader()->sizeHint().height();
    w->setFixedWidth(width);
    // The height may range from three rows to the full table. Twelve rows give a least height of 3
    // and a greatest of 12 rows plus the heading; two rows give 2 for both, so a short table never
    // shows empty space below its last row.
    w->setMaximumHeight(top + row * int(t.rows.size()));
    w->setMinimumHeight(top + row * int(std::min<qsizetype>(t.rows.size(), 3)));
}

// A file on a read-only disk, or in a folder the user may not write, is shown
// as it is rather than refused.
CallArchive::Options readingOptions(const std::function<bool(const QString &)> &canWrite,
    const std::function<QDate()> &today, const QString &languageFile)
{
    CallArchive::Options o;
    o.readOnlyIfUnwritable = true;
    o.canWrite = canWrite;
    // The retention policy is applied as of the window's today, by the
    // preparation: on a large archive its first run takes seconds, which the
    // window's own thread must not wait.
    o.today = today;
    // A reader opened with these options leaves the calls as they are; the preparation, which has
    // options of its own, does that work.
    o.applyRetention = false;
    if (!languageFile.isEmpty())
        o.texts.loadLanguageFile(languageFile);
    return o;
}

} // namespace

// The order of the steps matters. The archive opens before the categories are read from it, the
// query needs the categories and names, and the model needs the query. The widgets exist before
// the saved state is put into them, and the texts come after that state. The first refresh is the
// one at the end of archiveChanged. As m_archive is built from m_env, m_env has to be declared
// before it in the class.
ArchiveWindow::ArchiveWindow(Environment env, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_env(std::move(env))
    , m_archive(readingOptions(
          m_env.canWrite, [this] { return m_env.today(); }, m_env.languageFile))
{
    Q_ASSERT(m_env.dialogs);
    // The lambda given to m_archive looks up m_env.today when it is called, not when it is made,
    // so this default still reaches it. It has to be set before the archive is opened and before
    // build asks for the day.
    if (!m_env.today)
        m_env.today = [] { return QDate::currentDate(); };
    if (m_env.archiveLocation.isEmpty())
        m_env.archiveLocation = CallArchive::defaultLocation(m_env.settingsFolder);
    setObjectName(QStringLiteral("ArchiveWindow"));
    if (!m_env.languageFile.isEmpty())
        m_texts.loadLanguageFile(m_env.languageFile);
    // applyLanguage sets both words again when the strings of a language arrive.
    m_names.setBuiltIn(m_everyone, m_userWord);
    // Opened before the categories, which it holds.
    m_archiveOpen = m_archive.open(m_env.archiveLocation);
    // Limits how long a query on the window's own connection may hold up the window. Work that is
    // meant to take longer, such as reports, the CSV export and applying the retention policy,
    // wraps itself in ViewerTimeouts::Lifted.
    if (m_archiveOpen)
        ViewerTimeouts::set(m_archive.database(), ViewerTimeouts::windowMs);
    loadCategories();
    // Made once and kept for the life of the window. The model works on this object, so the model
    // has to go first; the destructor deletes it before the members are destroyed.
    m_query = std::make_unique<CallViewQuery>(m_categories, m_names);
    m_model = new CallRowsModel(*m_query, this);
    CallArchive::Options writing;
    writing.waitMs = m_env.preparationWaitMs;
    writing.today = m_env.today; // its opening applies the retention policy too
    writing.texts = m_texts;
    m_preparation = new ArchivePreparation(m_env.archiveLocation, writing, this);
    connect(m_preparation, &ArchivePreparation::finished, this, &ArchiveWindow::preparationEnded);
    connect(m_preparation, &ArchivePreparation::categoriesStored, this,
        &ArchiveWindow::categoriesStored);
    // A refused edit stays in m_unstored, so the next archiveChanged sends it to the preparation
    // again. The message is kept until showStatus can say it.
    connect(
        m_preparation, &ArchivePreparation::categoriesRefused, this, [this](const QString &error) {
            // An edit the archive refused; a first import tells as a preparation does.
            if (m_unstored && m_unstored->replace)
                m_categoriesError = error;
        });
    build();
    // Has to come before retranslate, which fills the still empty period box and selects
    // m_initialPeriod in it, and which copies the restored range into the date fields.
    restoreState();
    retranslate();
    // Comes before archiveChanged, because the rights read here set the call source from which
    // archiveChanged lists the users. It also creates the readers, without which the first refresh
    // would count nothing.
    openArchive();
    archiveChanged();
}

// These objects are children of the window, but Qt would delete them only in the QWidget
// destructor, when m_archive, m_query and the other members are already gone. So they are deleted
// by hand, those with work under way first. The pointers are set to null because updateTotals and
// the pending checks test them.
ArchiveWindow::~ArchiveWindow()
{
    // A read still running ends first; what it gives is dropped.
    delete m_reader;
    m_reader = nullptr;
    delete m_alertsReader;
    m_alertsReader = nullptr;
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

namespace {

// A tab whose filter row would otherwise widen the whole side panel at the
// table's expense: narrower than its row, it scrolls.
QScrollArea *scrollingTab(QWidget *page)
{
    // Made without a parent: addTab takes the area over, and the area in turn owns the page given
    // to setWidget.
    auto *area = new QScrollArea;
    // Lets the page grow with the tab. Below the page's least size the area scrolls instead of
    // pressing it further.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(page);
    return area;
}

} // namespace

// Gives the scroll area that was added as the tab, not the page inside it. The tab widget knows
// its pages by that outer widget, so indexOf would not find m_logPage.
QWidget *ArchiveWindow::accessLogPage() const
{
    return m_logTab;
}

// Creates the widgets and lays them out, without texts: retranslate supplies those, and can do so
// again for another language. The signals of the filters are connected at the end, so that the
// starting values set here do not schedule a refresh.
void ArchiveWindow::build()
{
    m_periodLabel = new QLabel(this);
    m_period = new QComboBox(this);
    // Wide enough for its longest choice in every language it is switched to.
    m_period->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_period->setObjectName(QStringLiteral("ArchPeriodo"));
    m_fromLabel = new QLabel(this);
    m_from = new QDateEdit(this);
    m_toLabel = new QLabel(this);
    m_to = new QDateEdit(this);
    for (QDateEdit *e : { m_from, m_to }) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Blank while every period is shown.
        e->setSpecialValueText(QStringLiteral(" "));
        // The whole date beside the calendar's arrow, in every style.
        const QFontMetrics fm = e->fontMetrics();
        // Room for ten digits and dashes plus three line heights for the frame and the arrow: a
        // text 80 pixels wide in a font 16 high gives 80 + 48 = 128.
        e->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("0000-00-00")) + fm.height() * 3);
    }
    const QDate today = m_env.today();
    // The range starts as the month so far: on 2026-12-14 it is 2026-12-01 to 2026-12-14.
    // restoreState replaces either end for which a valid date was saved.
    m_rangeFrom = QDate(today.year(), today.month(), 1);
    m_rangeTo = today;
    m_from->setDate(m_rangeFrom);
    m_to->setDate(m_rangeTo);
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
    // No clear button: one that appears with the first digit typed would move
    // what is under the pointer.
    m_fullNumbers = new QCheckBox(this);

    // Two rows that each take what their texts need, in any language.
    auto *filters = new QVBoxLayout;
    auto *periodRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *> { m_periodLabel, m_period, m_fromLabel,
             m_from, m_toLabel, m_to, m_deviceLabel, m_device })
        periodRow->addWidget(w);
    periodRow->addStretch(1);
    auto *choiceRow = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_users, m_categoriesButton, m_numberLabel, m_number, m_fullNumbers })
        choiceRow->addWidget(w);
    choiceRow->addStretch(1);
    filters->addLayout(periodRow);
    filters->addLayout(choiceRow);

    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSortingEnabled(true);
    // Sorting is already switched on, so a change of the indicator also makes the view sort the
    // model by that column. The first column is the date.
    m_table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    // Fixed row heights: the view never measures the rows it has not shown.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->verticalHeader()->hide();
    // The name takes the width the other columns leave (sizeColumns).
    m_table->horizontalHeader()->setStretchLastSection(false);
    // The resize event goes to the viewport and not to the table, and its width is the one the
    // columns have to fill. eventFilter answers it.
    m_table->viewport()->installEventFilter(this);

    m_side = new QTabWidget(this);
    auto *totalsPage = new QWidget;
    auto *totalsLayout = new QVBoxLayout(totalsPage);
    // The index means the same wherever it is used: 0 is per user, 1 per category, 2 per month.
    // retranslate and showTotals rely on that order.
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
        m_totals[i]->horizontalHeader()->setStretchLastSection(false);
        // fillTable gives the table the exact width of its columns, so there is nothing to scroll
        // sideways inside it. A side panel that is too narrow scrolls the whole page instead.
        m_totals[i]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        totalsLayout->addWidget(m_totalsTitles[i]);
        // Each as tall as its rows while there is room; else the room shared.
        totalsLayout->addWidget(m_totals[i], 1, Qt::AlignLeft);
    }
    totalsLayout->addStretch(0);
    auto *chartPage = new QWidget;
    auto *chartLayout = new QVBoxLayout(chartPage);
    m_periodChart = new QChartView(chartPage);
    // Has no parent yet, since the scroll area below takes it over.
    m_userChart = new QChartView;
    m_periodLegend = new QLabel(chartPage);
    m_periodLegend->setObjectName(QStringLiteral("ArchLegenda"));
    m_periodLegend->setTextFormat(Qt::RichText);
    m_periodLegend->setWordWrap(true);
    m_periodLegend->setAlignment(Qt::AlignHCenter);
    m_periodChart->setRenderHint(QPainter::Antialiasing);
    m_periodChart->setMinimumHeight(200);
    chartLayout->addWidget(m_periodChart, 1);
    chartLayout->addWidget(m_periodLegend);
    // The user chart grows with the users, each label whole, and scrolls.
    m_userChart->setRenderHint(QPainter::Antialiasing);
    m_userChart->setMinimumHeight(200);
    m_userChartArea = new QScrollArea(chartPage);
    m_userChartArea->setWidgetResizable(true);
    m_userChartArea->setFrameShape(QFrame::NoFrame);
    m_userChartArea->setWidget(m_userChart);
    chartLayout->addWidget(m_userChartArea, 1);
    // Its tabs scroll rather than widen it at the table's expense.
    m_side->setUsesScrollButtons(true);
    m_side->setElideMode(Qt::ElideNone);
    // retranslate names the first three tabs by their position: 0 totals, 1 charts, 2 alerts.
    // Another order here needs the same change there. The log tab is found by its widget.
    m_side->addTab(scrollingTab(totalsPage), QString());
    m_side->addTab(chartPage, QString());
    // The page keeps references to the window's archive and texts, so after a change of language
    // it is enough to call its retranslate; it needs no new copy of either.
    m_alertsPage = new AlertsPage(m_archive, m_texts, m_names, m_env.dialogs);
    m_alertsPage->setObjectName(QStringLiteral("AlertsPage"));
    m_alertsTab = scrollingTab(m_alertsPage);
    m_side->addTab(m_alertsTab, QString());

    // The access log, read only, by a period of its own.
    m_logPage = new QWidget;
    m_logPage->setObjectName(QStringLiteral("ArchRegistroAccessi"));
    auto *logLayout = new QVBoxLayout(m_logPage);
    auto *logFilters = new QHBoxLayout;
    m_logPeriodLabel = new QLabel(m_logPage);
    m_logPeriod = new QComboBox(m_logPage);
    m_logFromLabel = new QLabel(m_logPage);
    m_logFrom = new QDateEdit(m_logPage);
    m_logToLabel = new QLabel(m_logPage);
    m_logTo = new QDateEdit(m_logPage);
    for (QDateEdit *e : { m_logFrom, m_logTo }) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setDate(today);
        e->setMinimumWidth(m_from->minimumWidth());
    }
    logFilters->addWidget(m_logPeriodLabel);
    logFilters->addWidget(m_logPeriod);
    logFilters->addWidget(m_logFromLabel);
    logFilters->addWidget(m_logFrom);
    logFilters->addWidget(m_logToLabel);
    logFilters->addWidget(m_logTo);
    logFilters->addStretch(1);
    m_logModel = new AccessLogModel(m_texts, this);
    m_logTable = new QTableView(m_logPage);
    m_logTable->setModel(m_logModel);
    m_logTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_logTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_logTable->setWordWrap(false);
    m_logTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_logTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_logTable->verticalHeader()->hide();
    // Each column as wide as its texts, the details whole: the table scrolls.
    m_logTable->horizontalHeader()->setStretchLastSection(false);
    logLayout->addLayout(logFilters);
    logLayout->addWidget(m_logTable, 1);
    m_logTab = scrollingTab(m_logPage);
    m_side->addTab(m_logTab, QString());

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->addWidget(m_table);
    m_splitter->addWidget(m_side);
    // Width gained when the window grows is shared 3 to 2 between the calls and the side. The
    // starting widths come from the saved state or from placeSplitter.
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    // The signal comes from dragging the handle, not from setSizes. So the window's own placing
    // leaves m_splitterAuto on, and the operator's first drag stops widenSideForTotals for good.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_splitterAuto = false; });

    m_status = new QLabel(this);
    m_editCategories = new QPushButton(this);
    m_editNames = new QPushButton(this);
    m_editNames->setObjectName(QStringLiteral("NamesEdit"));
    m_itemised = new QCheckBox(this);
    m_allAlerts = new QCheckBox(this);
    m_allAlerts->setObjectName(QStringLiteral("ReportAllAlerts"));
    m_csv = new QPushButton(this);
    m_pdf = new QPushButton(this);
    m_print = new QPushButton(this);
    m_importOld = new QPushButton(this);
    m_importOld->setObjectName(QStringLiteral("ImportOldDownloads"));
    m_importOld->setEnabled(false); // until the archive is open for writing
    // The status on a line of its own, wrapped rather than cut short.
    m_status->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_editCategories);
    buttons->addWidget(m_editNames);
    buttons->addWidget(m_importOld);
    buttons->addStretch(1);
    buttons->addSpacing(12);
    buttons->addWidget(m_itemised);
    buttons->addWidget(m_allAlerts);
    buttons->addWidget(m_csv);
    buttons->addWidget(m_pdf);
    buttons->addWidget(m_print);

    m_policyNotice = new QLabel(this);
    m_policyNotice->setObjectName(QStringLiteral("PolicyNotice"));
    m_policyNotice->setWordWrap(true);
    m_policyButton = new QPushButton(this);
    auto *policy = new QHBoxLayout;
    policy->addWidget(m_policyNotice, 1);
    policy->addWidget(m_policyButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(policy);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    // Each start begins the wait anew. Keys typed at 0, 100 and 200 ms lead to a single refresh at
    // about 350 ms.
    m_refreshTimer->setInterval(kRefreshDelayMs);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { refresh(false); });
    m_totalsTimer = new QTimer(this);
    m_totalsTimer->setSingleShot(true);
    // With an interval of zero it fires when the event loop has dealt with what was waiting, so
    // new rows can be painted before the totals are asked for.
    m_totalsTimer->setInterval(0);
    connect(m_totalsTimer, &QTimer::timeout, this, &ArchiveWindow::updateTotals);

    connect(m_period, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        showPeriodDates();
        scheduleRefresh();
    });
    // The operator's range is kept apart from the dates another period shows.
    for (QDateEdit *e : { m_from, m_to })
        connect(e, &QDateEdit::dateChanged, this, [this, e](const QDate &d) {
            // While another period is chosen, the fields only display that period's days. Taking
            // them over would lose the range the operator had entered.
            if (m_period->currentData().toInt() != CallPeriod::Range)
                return;
            (e == m_from ? m_rangeFrom : m_rangeTo) = d;
            scheduleRefresh();
        });
    connect(m_device, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &ArchiveWindow::scheduleRefresh);
    connect(m_number, &QLineEdit::textChanged, this, &ArchiveWindow::scheduleRefresh);
    connect(m_fullNumbers, &QCheckBox::toggled, this, &ArchiveWindow::fullNumbersToggled);
    connect(m_logPeriod, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &ArchiveWindow::refreshAccessLog);
    connect(m_logFrom, &QDateEdit::dateChanged, this, &ArchiveWindow::refreshAccessLog);
    connect(m_logTo, &QDateEdit::dateChanged, this, &ArchiveWindow::refreshAccessLog);
    // The log is read afresh each time its tab is opened, so lines added since, such as those of
    // an export just made, are there.
    connect(m_side, &QTabWidget::currentChanged, this, [this](int tab) {
        if (m_side->widget(tab) == m_logTab)
            refreshAccessLog();
    });
    connect(m_usersMenu, &QMenu::triggered, this, &ArchiveWindow::scheduleRefresh);
    connect(m_categoriesMenu, &QMenu::triggered, this, &ArchiveWindow::scheduleRefresh);
    connect(m_editCategories, &QPushButton::clicked, this, &ArchiveWindow::editCategories);
    connect(m_editNames, &QPushButton::clicked, this, &ArchiveWindow::editNames);
    connect(m_policyButton, &QPushButton::clicked, this, &ArchiveWindow::editRetentionPolicy);
    connect(m_csv, &QPushButton::clicked, this, &ArchiveWindow::exportCsv);
    connect(m_importOld, &QPushButton::clicked, this, &ArchiveWindow::importOldDownloads);
    connect(m_pdf, &QPushButton::clicked, this, &ArchiveWindow::saveReportPdf);
    connect(m_print, &QPushButton::clicked, this, &ArchiveWindow::printReport);
}

// Takes the longer texts from a language file and the built-in words from strings. The other
// overload takes both from strings.
void ArchiveWindow::setLanguage(const Stringhe &strings, const QString &languageFile)
{
    m_texts.loadLanguageFile(languageFile);
    applyLanguage(strings);
}

void ArchiveWindow::setLanguage(const Stringhe &strings)
{
    m_texts = strings.extra();
    applyLanguage(strings);
}

// The built-in names are set before the users menu is filled, because its entries show them. The
// category rules are then applied again, as the name of the catch-all category and those of the
// default ones depend on m_texts. The closing refresh redraws rows and totals in the new language.
void ArchiveWindow::applyLanguage(const Stringhe &strings)
{
    m_archive.setTexts(m_texts);
    m_everyone = strings.NomeChiunque();
    m_exportTitles = CallExport::titles(strings);
    m_userWord = strings.NomeUtente();
    m_names.setBuiltIn(m_everyone, m_userWord);
    retranslate();
    fillUsers(m_knownUsers);
    // The default categories by their names in the new language.
    useCategoryRules(m_categories.rules());
    fillCategories();
    refresh();
}

// Sets every text again and rebuilds the two period boxes. It runs at startup and at each change
// of language, so it must keep what the operator has chosen.
void ArchiveWindow::retranslate()
{
    setWindowTitle(m_texts.text(K::TitoloArchivio));
    m_periodLabel->setText(m_texts.text(K::DescrPeriodo));
    // The box is empty just the first time, when the saved period applies. Later the current
    // choice is carried over.
    const int period = m_period->count() > 0 ? m_period->currentIndex() : m_initialPeriod;
    {
        // Clearing and filling the box changes its current index several times. Unblocked, each
        // change would schedule a refresh and send the table back to its top.
        const QSignalBlocker block(m_period);
        m_period->clear();
        // The position of an entry, 0 to 4, is what saveState stores as the period. Reordering the
        // entries would give saved settings another meaning, and adding one means widening the
        // clamp in restoreState.
        m_period->addItem(m_texts.text(K::NomePeriodoTutto), int(CallPeriod::All));
        m_period->addItem(m_texts.text(K::NomeMeseCorrente), int(CallPeriod::ThisMonth));
        m_period->addItem(m_texts.text(K::NomeMeseScorso), int(CallPeriod::LastMonth));
        m_period->addItem(m_texts.text(K::NomeAnnoCorrente), int(CallPeriod::ThisYear));
        m_period->addItem(m_texts.text(K::NomeIntervallo), int(CallPeriod::Range));
        m_period->setCurrentIndex(period);
    }
    {
        // An empty box reports -1, which becomes 0 the first time. The entries are copied from the
        // box above, so both offer the same periods with the same data.
        const int logPeriod = std::max(0, m_logPeriod->currentIndex());
        const QSignalBlocker block(m_logPeriod);
        m_logPeriod->clear();
        for (int i = 0; i < m_period->count(); ++i)
            m_logPeriod->addItem(m_period->itemText(i), m_period->itemData(i));
        m_logPeriod->setCurrentIndex(logPeriod);
    }
    // The blocked signal would have done this through refreshAccessLog, so it is done by hand.
    m_logFrom->setEnabled(m_logPeriod->currentData().toInt() == CallPeriod::Range);
    m_logTo->setEnabled(m_logPeriod->currentData().toInt() == CallPeriod::Range);
    m_logPeriodLabel->setText(m_texts.text(K::DescrPeriodo));
    m_logFromLabel->setText(m_texts.text(K::DescrDal));
    m_logToLabel->setText(m_texts.text(K::DescrAl));
    m_side->setTabText(m_side->indexOf(m_logTab), m_texts.text(K::TitoloRegistroAccessi));
    m_logModel->retranslate();
    // Needed here because the period box was filled with its signal blocked. At startup this is
    // also the step that brings the restored range into the date fields.
    showPeriodDates();
    m_fromLabel->setText(m_texts.text(K::DescrDal));
    m_toLabel->setText(m_texts.text(K::DescrAl));
    m_deviceLabel->setText(m_texts.text(K::DescrDispositivo));
    // Entry 0 is the one that stands for all devices. The entries after it are device names from
    // the archive and stay as they are.
    if (m_device->count() > 0)
        m_device->setItemText(0, m_texts.text(K::NomeTuttiDispositivi));
    m_numberLabel->setText(m_texts.text(K::DescrNumeroContiene));
    m_fullNumbers->setText(m_texts.text(K::PulsNumeriCompleti));
    m_side->setTabText(0, m_texts.text(K::TitoloTotali));
    m_side->setTabText(1, m_texts.text(K::TitoloGrafico));
    m_side->setTabText(2, m_texts.text(K::TitoloAvvisi));
    m_alertsPage->retranslate();
    m_totalsTitles[0]->setText(m_texts.text(K::TitoloPerUtente));
    m_totalsTitles[1]->setText(m_texts.text(K::TitoloPerCategoria));
    m_totalsTitles[2]->setText(m_texts.text(K::TitoloPerMese));
    m_editCategories->setText(m_texts.text(K::PulsCategorie));
    m_editNames->setText(m_texts.text(K::PulsNomi));
    m_itemised->setText(m_texts.text(K::PulsConElenco));
    m_allAlerts->setText(m_texts.text(K::PulsTuttiAvvisi));
    m_csv->setText(m_texts.text(K::PulsEsportaCsv));
    m_importOld->setText(m_texts.text(K::PulsImportaVecchi));
    m_pdf->setText(m_texts.text(K::PulsRapportoPdf));
    m_print->setText(m_texts.text(K::PulsStampa));
    // The headings have to follow the order of the model's columns: date, user, name, number,
    // category, device.
    m_model->setHeadings(
        { m_texts.text(K::ColDataOra), m_texts.text(K::ColUtente), m_texts.text(K::ColNome),
            m_texts.text(K::ColNumero), m_texts.text(K::ColCategoria),
            m_texts.text(ArchiveKey::ColDispositivo) },
        m_texts.text(K::NomeSenzaData));
    // Comes after the headings, since it ends in sizeColumns, which measures them.
    fillCategories();
    showPolicy();
}

// Says which retention policy applies and whether it can be changed here. Policies that could not
// be read, or an archive that is not open, leave the optional empty: the notice is then made from
// an empty list, but the button is disabled. A list that was read and is empty leaves the button
// usable on a writable archive, so that a first policy can be set.
void ArchiveWindow::showPolicy()
{
    std::optional<QList<RetentionPolicy>> policies;
    if (m_archiveOpen && Retention::kept(m_archive.database()))
        policies = m_archive.retentionPolicies();
    const RetentionNotice notice
        = RetentionNotice::of(policies.value_or(QList<RetentionPolicy>()), m_texts);
    m_policyNotice->setText(notice.text);
    // No policy is said plainly, where the operator looks first.
    m_policyNotice->setStyleSheet(notice.missing
            ? QStringLiteral("QLabel { background: #fff3c4; color: #4a3b00; padding: 4px; "
                             "font-weight: bold; }")
            : QString());
    m_policyButton->setText(m_texts.text(notice.missing ? K::PulsPolImposta : K::PulsPolitica));
    m_policyButton->setEnabled(m_archiveOpen && !m_archive.isReadOnly() && policies.has_value());
}

// Asks for a folder or for files, then hands them to a dialog that runs the import on its own. The
// window hears of the result through archiveChanged.
void ArchiveWindow::importOldDownloads()
{
    // One import at a time: a second request brings the running one to the front. Going on would
    // reach the delete further down and destroy a dialog at work.
    if (m_importDialog && m_importDialog->running()) {
        m_importDialog->raise();
        return;
    }
    const int choice = m_env.dialogs->choose(m_texts.text(K::MessImpCartellaOFile),
        m_texts.text(K::TitoloImportaVecchi), Dialogs::Icon::Question,
        { m_texts.text(K::PulsImpCartella), m_texts.text(K::PulsImpFile),
            m_texts.text(ViewerKey::PulsAnnulla) },
        0);
    // Choice 0 picks a folder and 1 picks files. Any other answer, or a file dialog that is
    // cancelled, leaves paths empty and ends the method below.
    Dialogs::FileRequest request;
    request.title = m_texts.text(K::TitoloImportaVecchi);
    request.folder = exportFolder();
    QStringList paths;
    if (choice == 0) {
        const std::optional<QString> folder = m_env.dialogs->openFolder(request);
        if (folder)
            paths << *folder;
    } else if (choice == 1) {
        // Two entries, each a label and its patterns: the first shows text and binary files
        // together, the second every file.
        request.filter = QStringLiteral("*.txt *.bin|*.txt;*.bin|*.*|*.*");
        paths = m_env.dialogs->openFiles(request).value_or(QStringList());
    }
    if (paths.isEmpty())
        return;
    LegacyImportDialog::Setup setup;
    setup.archiveLocation = m_env.archiveLocation;
    setup.archiveOptions.texts = m_texts;
    setup.archiveOptions.today = m_env.today;
    setup.import.device = m_env.device;
    setup.import.today = m_env.today();
    setup.import.texts = m_texts;
    setup.import.titles = ExportFile::knownTitles(
        m_env.languageFile.isEmpty() ? QString() : QFileInfo(m_env.languageFile).absolutePath());
    // The titles of the language in use are added if the language folder did not supply them, so
    // downloads headed in that language are recognised too.
    if (!m_exportTitles.isEmpty() && !setup.import.titles.contains(m_exportTitles))
        setup.import.titles.append(m_exportTitles);
    // What is left at this point is a dialog whose import has ended, or none, and deleting a null
    // pointer does nothing.
    delete m_importDialog;
    m_importDialog = new LegacyImportDialog(setup, this);
    m_importDialog->setWindowModality(Qt::WindowModal);
    connect(
        m_importDialog, &LegacyImportDialog::archiveChanged, this, &ArchiveWindow::archiveChanged);
    m_importDialog->show();
    m_importDialog->start(paths);
}

// Changes the policy that covers the whole archive, the one with an empty device; policies for
// single devices are carried along unchanged. The effect is previewed first, then confirmed,
// stored and applied, in that order, so that nothing is altered before the operator has agreed.
void ArchiveWindow::editRetentionPolicy()
{
    if (!m_archiveOpen || isReadOnly())
        return;
    const std::optional<QList<RetentionPolicy>> stored = m_archive.retentionPolicies();
    if (!stored)
        return showError(m_texts.text(K::MessPolNonSalvata).arg(m_archive.lastError().message));
    // The whole archive's, or what the Italian itemised bill does for a start.
    RetentionPolicy start { QString(), 6, 12, 3 };
    for (const RetentionPolicy &p : *stored)
        if (p.device.isEmpty())
            start = p;
    RetentionDialog dialog(start, m_texts, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const RetentionPolicy chosen = dialog.policy();
    // The preview needs the complete list as it would stand afterwards. With a general policy and
    // one for device A stored, the list becomes the chosen policy followed by that of A.
    QList<RetentionPolicy> then { chosen };
    for (const RetentionPolicy &p : *stored)
        if (!p.device.isEmpty())
            then << p;
    const std::optional<RetentionOutcome> preview = m_archive.previewRetention(then);
    if (!preview)
        return showError(m_texts.text(K::MessPolNonSalvata).arg(m_archive.lastError().message));
    // The question is asked only when calls would be masked or reduced now, and No is its default
    // answer. A policy that touches nothing yet is stored without asking.
    if ((preview->masked() > 0 || preview->reduced() > 0)
        && !m_env.dialogs->askYesNoDefaultNo(
            m_texts.text(K::MessPolConferma).arg(preview->masked()).arg(preview->reduced()),
            m_texts.text(K::TitoloPolitica), Dialogs::Icon::Exclamation))
        return;
    if (!m_archive.setRetentionPolicy(chosen))
        return showError(m_texts.text(K::MessPolNonSalvata).arg(m_archive.lastError().message));
    // Applying it can touch many calls, which may take longer than the window's limit allows. If
    // it fails the new policy is stored all the same, so the notice and the rows are brought up to
    // date in either case.
    const ViewerTimeouts::Lifted unlimited(m_archive.database(), ViewerTimeouts::windowMs);
    if (!m_archive.applyRetention(true))
        showError(m_archive.lastError().message);
    showPolicy();
    archiveChanged();
}

// Connects the widgets to an archive that the constructor has already tried to open. If that
// failed, no reader is created, and updateTotals returns early for want of one.
void ArchiveWindow::openArchive()
{
    if (!m_archiveOpen) {
        showError(m_archive.lastError().message);
        return;
    }
    // Has to come first, because the buttons below depend on m_rights.
    applyRights();
    // Nothing that would write: the preparation, and the categories whose
    // keys it would write into the archive.
    m_editCategories->setEnabled(!m_archive.isReadOnly() && m_rights.changeCategories);
    // The names come with the rights uploaded: whoever may upload may edit them.
    m_editNames->setEnabled(!m_archive.isReadOnly() && m_rights.importCalls);
    m_importOld->setEnabled(!m_archive.isReadOnly() && m_rights.importCalls);
    m_alertsPage->setArchive(true, m_archive.isReadOnly());
    // The totals and the alerts' counts are read off the window's thread, on
    // a connection of their own: on a large archive they take a moment, and a
    // newer filter supersedes them.
    m_reader = new ArchiveReader(m_env.archiveLocation,
        readingOptions(m_env.canWrite, m_env.today, m_env.languageFile), this);
    // The alerts' counts on a reader of their own: over years of a server's
    // calls they take as long as the totals, which need not wait for them.
    m_alertsReader = new ArchiveReader(m_env.archiveLocation,
        readingOptions(m_env.canWrite, m_env.today, m_env.languageFile), this);
    m_alertsPage->setReader(m_alertsReader);
    connect(m_reader, &ArchiveReader::openFailed, this, &ArchiveWindow::showError);
    connect(m_alertsReader, &ArchiveReader::openFailed, this, &ArchiveWindow::showError);
    showStatus(QString());
    // The preparation writes into the archive, so a login that may not import calls does not begin
    // one here.
    if (m_rights.importCalls)
        prepareArchive();
}

// Turns the login's role into what the window offers: the source the query reads calls from, the
// visible tabs and the usable buttons. A login limited to counts keeps the totals but not the
// table or the exports.
void ArchiveWindow::applyRights()
{
    m_rights = ArchiveRoles::rightsOf(m_archive);
    m_query->setCallSource(m_rights.callSource());
    m_side->setTabVisible(m_side->indexOf(m_logTab), m_rights.readLog);
    // Alerts name the calls behind them: for a login that reads them whole.
    m_side->setTabVisible(m_side->indexOf(m_alertsTab), m_rights.fullNumbers);
    QString why;
    if (!m_rights.readCalls)
        why = m_texts.text(K::MessSoloConteggi);
    else if (!m_rights.fullNumbers)
        why = m_texts.text(K::MessSoloMascherati);
    if (!m_rights.fullNumbers) {
        // Unticked without its signal: this is the window correcting a remembered choice, and the
        // refresh that follows at startup reads the box anyway.
        const QSignalBlocker block(m_fullNumbers);
        m_fullNumbers->setChecked(false);
    }
    m_fullNumbers->setEnabled(m_rights.fullNumbers);
    m_fullNumbers->setToolTip(why);
    for (QWidget *w : { static_cast<QWidget *>(m_csv), static_cast<QWidget *>(m_pdf),
             static_cast<QWidget *>(m_print), static_cast<QWidget *>(m_table) })
        w->setEnabled(m_rights.readCalls);
    // A login that may read the log but not the calls starts on the log tab, as the table has
    // nothing to show it.
    if (!m_rights.readCalls && m_rights.readLog)
        m_side->setCurrentWidget(m_logTab);
    // Full numbers kept on from the last time are logged as shown again.
    if (m_fullNumbers->isChecked())
        fullNumbersToggled(true);
}

// Writes a line to the access log and returns whether the caller may go on. When the line is
// required and cannot be written, the operator is told and the action is off. When it is not, the
// action goes ahead and m_unlogged keeps a note. So if the archive is locked, an export of masked
// numbers is written with the note in the status, while one with full numbers stops before any
// file exists.
bool ArchiveWindow::logAccess(
    AccessEntry::Action action, const AccessDetails &details, bool required)
{
    // Otherwise tellWritten would add the note of an earlier export to this one.
    m_unlogged.clear();
    if (!m_archiveOpen)
        return false;
    // Through a connection of its own: the window's may hold the table's
    // cursor open, whose reading would keep SQLite from writing there.
    CallArchive::Options options;
    options.canWrite = m_env.canWrite;
    // Only the line: the window's own opening applies the retention policy.
    options.applyRetention = false;
    CallArchive writer(options);
    if (writer.open(m_env.archiveLocation) && AccessLog::append(writer, action, details))
        return true;
    if (!required) {
        // Masked numbers go ahead; the status says the log has no line.
        m_unlogged = m_texts.text(K::MessEsportNonAnnotata).arg(writer.lastError().message);
        qCWarning(lcArchive, "%s", qUtf8Printable(m_unlogged));
        return true;
    }
    m_env.dialogs->message(m_texts.text(K::MessRegistroNonScritto).arg(writer.lastError().message),
        windowTitle(), Dialogs::Icon::Exclamation);
    return false;
}

// Full numbers are shown only if the login may see them and the log has taken the line that says
// so. Switching them off is not logged.
void ArchiveWindow::fullNumbersToggled(bool on)
{
    if (on && m_archiveOpen
        && (!m_rights.fullNumbers
            || !logAccess(AccessEntry::Action::FullNumbers,
                AccessDetails(AccessDetails::Kind::CallsShown)
                    .set(QLatin1String("filter"), currentFilter().logValues())))) {
        // Without the blocker, unticking the box would call this method again from within itself.
        // The refresh below runs whether the tick was kept or taken back.
        const QSignalBlocker block(m_fullNumbers);
        m_fullNumbers->setChecked(false);
    }
    scheduleRefresh();
}

// Fills the log table for the period chosen on its own tab, which has nothing to do with the
// filter of the calls.
void ArchiveWindow::refreshAccessLog()
{
    const bool range = m_logPeriod->currentData().toInt() == CallPeriod::Range;
    m_logFrom->setEnabled(range);
    m_logTo->setEnabled(range);
    if (!m_archiveOpen || !m_rights.readLog)
        return;
    CallPeriod p;
    p.kind = CallPeriod::Kind(m_logPeriod->currentData().toInt());
    p.rangeFrom = m_logFrom->date();
    p.rangeTo = m_logTo->date();
    const QDate today = m_env.today();
    // Read as it is now: the window's connection may hold the table's cursor,
    // and with it the archive as it was when the table was read.
    CallArchive::Options options = readingOptions(
        m_env.canWrite, [this] { return m_env.today(); }, m_env.languageFile);
    options.readOnly = true;
    CallArchive reader(options);
    if (!reader.open(m_env.archiveLocation))
        showError(reader.lastError().message);
    else if (!m_logModel->reload(reader, p.from(today), p.to(today)))
        showError(m_logModel->lastError());
    // Measured after every read, since the details can be longer than those shown before.
    m_logTable->resizeColumnsToContents();
}

// Only marks that a preparation is due and says so in the status. startPreparation launches it,
// once the next totals are in or the reading of the rows has failed.
void ArchiveWindow::prepareArchive()
{
    // Until the counts, the keys and the indexes are there the window shows
    // the same rows and totals, worked out from the calls, only slower; where
    // the archive cannot be written it stays so.
    if (!m_archiveOpen || m_archive.isReadOnly())
        return;
    // There is nothing to do when no preparation runs, no categories wait to be stored and the
    // archive is already prepared for the present ones. A run still under way may be working for
    // older categories, so it does not count as done.
    if (!m_preparation->isRunning() && !m_unstored
        && ArchivePreparation::isPrepared(m_archive.database(), m_archive.dialect(), m_categories))
        return;
    m_preparing = true;
    // Cleared so that startPreparation passes the present categories on even if it has started a
    // preparation before.
    m_preparationStarted = false;
    m_preparationError.reset();
    showStatus(m_shown ? callsText(m_shown->totals.total()) : QString());
}

// Called after each set of totals, and also when the rows could not be read, so that a failing
// read does not hold the preparation back for ever. The two flags make the further calls do
// nothing.
void ArchiveWindow::startPreparation()
{
    // Started once the first totals are shown: on two cores a preparation
    // running beside the first reads of a large archive slows them severalfold.
    if (!m_preparing || m_preparationStarted)
        return;
    m_preparationStarted = true;
    m_preparation->prepare(m_categories, m_unstored);
}

// Clearing m_preparing first lets the totals of this refresh show an error in place of the
// progress note, and then clear it.
void ArchiveWindow::preparationEnded(bool ok, const QString &error)
{
    m_preparing = false;
    if (!ok)
        m_preparationError = error;
    // The table and the totals read the keys and the counts now; the errors
    // are said with those totals, once.
    refresh();
}

// Answers the preparation once the archive has its category rules. An edit made here and a first
// import end differently: the edit should be what the archive now holds, while for a first import
// the archive's own rules win.
void ArchiveWindow::categoriesStored(const QList<CategoryRule> &archiveRules)
{
    if (!m_unstored)
        return;
    if (m_unstored->replace) {
        // The operator may have edited again while the first edit was being stored. If rules A
        // come back while B is waiting, B stays in m_unstored for the next pass.
        if (m_unstored->rules == archiveRules)
            m_unstored.reset();
        return;
    }
    m_unstored.reset();
    // Another PC gave the archive its categories first: those count here too,
    // in the colours it gave them.
    if (const std::optional<CallArchive::CategoryTable> table = m_archive.categoryTable())
        m_colours = table->colours;
    if (archiveRules != m_categories.rules()) {
        useCategoryRules(archiveRules);
        fillCategories();
    }
}

// Replaces the categories in use. Colours already given are passed in through m_colours and the
// completed set is read back, so a category keeps its colour across edits. Callers that have newer
// colours from the archive must put them into m_colours before the call.
void ArchiveWindow::useCategoryRules(const QList<CategoryRule> &rules)
{
    m_categories
        = CallCategories(rules, m_texts.text(ArchiveKey::NomeCatAltro), &m_texts, m_colours);
    // A new category shows at once in the colour the archive will give it.
    m_colours = m_categories.colours();
}

// Shows a text with at most one note after it, the first that applies: read only, preparing,
// categories not stored, archive not prepared. With both present, two spaces part them; with one
// missing, the other stands alone.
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

// The kept flag tells an archive that holds its own rules from one that has a table but no rules
// yet. Only in the second case, and if the archive is writable, are the rules queued for storing,
// with replace false so that they do not push out those another PC stores first. When the table
// could not be read at all, the rules serve this window and nothing is queued.
void ArchiveWindow::loadCategories()
{
    // The archive's table, which every PC reads. One without any takes the
    // file beside the settings (or the defaults) once, stored by the
    // preparation: a store here would wait for another program's write lock.
    const QString path = QDir(m_env.settingsFolder).filePath(CallCategories::fileName());
    const std::optional<CallArchive::CategoryTable> table
        = m_archiveOpen ? m_archive.categoryTable() : std::nullopt;
    if (table)
        m_colours = table->colours;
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

// Brings the names, the device box and the users menu up to date after the archive's content has
// changed, then refreshes. It is called at startup and after an import, a change of names or a
// change of policy.
void ArchiveWindow::archiveChanged()
{
    if (!m_archiveOpen)
        return;
    QSqlDatabase db = m_archive.database();
    loadEntryNames(db, m_names);
    // The device is remembered by its name, as its position shifts when others are added. If it is
    // gone, findText gives -1, which becomes 0, all devices.
    const QString device = m_device->currentIndex() > 0 ? m_device->currentText() : QString();
    {
        const QSignalBlocker block(m_device);
        m_device->clear();
        m_device->addItem(m_texts.text(K::NomeTuttiDispositivi));
        m_device->addItems(m_archive.devices());
        m_device->setCurrentIndex(std::max(0, m_device->findText(device)));
    }
    sizeColumns();
    // Comes after the names are loaded and the device is chosen again, because the menu shows each
    // user's name on that device.
    fillUsers(archiveUsers(db, m_query->callSource()));
    // Categories the archive refused before get another pass.
    if (m_unstored && !m_preparing)
        prepareArchive();
    refresh(false);
}

// Rebuilds the users menu and keeps the ticks by user number; a user no longer in the list loses
// its tick. The list is kept in m_knownUsers so that applyLanguage can fill the menu again without
// asking the archive.
void ArchiveWindow::fillUsers(const QList<int> &users)
{
    // Read before the menu is cleared, since clearing deletes the actions that hold the ticks.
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

// Ticks are carried over by name, because an edit can shift the positions of the categories. One
// that was renamed comes back unticked.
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
        // The position in the list of names is what currentFilter hands to the query as the
        // category, so menu and m_categories have to change together.
        a->setData(i);
    }
    sizeColumns();
}

// Puts the filter together from the widgets each time it is asked for, so there is no stored copy
// to go out of date. A menu without ticks leaves its list empty, which means no limit, and so does
// entry 0 of the device box. A range is read from m_rangeFrom and m_rangeTo, not from the date
// fields.
CallFilter ArchiveWindow::currentFilter() const
{
    CallFilter f;
    CallPeriod p;
    p.kind = CallPeriod::Kind(m_period->currentData().toInt());
    p.rangeFrom = m_rangeFrom;
    p.rangeTo = m_rangeTo;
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

void ArchiveWindow::showPeriodDates()
{
    // Greyed, the fields show the days the chosen period takes (blank for
    // every period), never a range that is not applied.
    const int kind = m_period->currentData().toInt();
    const bool range = kind == CallPeriod::Range;
    m_from->setEnabled(range);
    m_to->setEnabled(range);
    CallPeriod p;
    p.kind = CallPeriod::Kind(kind);
    const QDate today = m_env.today();
    // A date field shows its special text, a blank here, when it stands at its minimum date. That
    // is how a period without a first or last day is displayed.
    const QDate from = range ? m_rangeFrom : p.from(today).value_or(m_from->minimumDate());
    const QDate to = range ? m_rangeTo : p.to(today).value_or(m_to->minimumDate());
    // With a range chosen, setting the fields would otherwise look like an edit by the operator
    // and schedule a refresh.
    const QSignalBlocker blockFrom(m_from), blockTo(m_to);
    m_from->setDate(from);
    m_to->setDate(to);
}

// The flag tells the next successful refresh that the rows are other ones, so the table returns to
// its top. Refreshes that do not come through here, such as the one after a preparation, leave the
// scroll position alone.
void ArchiveWindow::scheduleRefresh()
{
    m_filterChanged = true;
    m_refreshTimer->start();
}

void ArchiveWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once laid out at its size.
    QTimer::singleShot(0, this, &ArchiveWindow::placeSplitter);
}

// Only looks at the event and passes it on, so the table still handles its own resize.
bool ArchiveWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        fitNameColumn();
    return QWidget::eventFilter(watched, event);
}

void ArchiveWindow::fitNameColumn()
{
    // The name takes the width the other columns leave, never less than its least.
    int others = 0;
    for (int c = 0; c < CallColumnCount; ++c)
        if (c != int(CallColumn::Name))
            others += m_table->columnWidth(c);
    // With 650 pixels taken by the others and a least of 120, a viewport of 900 gives the name
    // 250. One of 700 would leave 50, so the name gets 120 and the table scrolls sideways.
    m_table->setColumnWidth(
        int(CallColumn::Name), std::max(m_nameWidth, m_table->viewport()->width() - others));
}

// Runs until it has placed the splitter once. It is called after the window is shown and again
// with each set of totals; a restored splitter state has already set the flag, and then it does
// nothing.
void ArchiveWindow::placeSplitter()
{
    // Until the operator places it: the table as wide as its columns need,
    // as far as the totals and charts keep a useful width.
    if (m_splitterPlaced || !isVisible())
        return;
    m_splitterPlaced = true;
    int needed = m_table->frameWidth() * 2 + m_table->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < CallColumnCount; ++c)
        needed += c == int(CallColumn::Name) ? m_nameWidth : m_table->columnWidth(c);
    const int total = m_splitter->width() - m_splitter->handleWidth();
    const int least = fontMetrics().averageCharWidth() * 40;
    // The side gets the largest of three widths: 40 characters, what the user chart needs with its
    // scroll bar, and whatever the table leaves over. With 1090 in all, a table needing 700 and
    // the first two at 280 and 255, the side gets 390.
    int side = std::max({ least,
        m_userChart->minimumWidth() + m_userChartArea->verticalScrollBar()->sizeHint().width() + 40,
        total - needed });
    int table = std::max(total - side, total / 2);
    // A narrow window (a large scale): the number and the category before
    // the device, which is then the column scrolled to.
    const int withoutDevice = needed - m_table->columnWidth(int(CallColumn::Device));
    // Here the table may press the side down to its 40 characters. With 800 in all, a chart
    // needing 455 and a least of 280, the table first gets 400, half. If it needs 600 without the
    // device, it is raised to 520 and the side keeps 280.
    if (table < withoutDevice)
        table = std::max(table, std::min(withoutDevice, total - least));
    side = total - table;
    m_splitter->setSizes({ table, side });
}

// Only ever widens the side. Sizes of 700 and 390 with 450 needed become 640 and 450; with 700
// needed the side stops at half, 545 and 545.
void ArchiveWindow::widenSideForTotals()
{
    // The side as wide as the widest totals table, while the calls keep half
    // the window; a side the operator placed stays as placed.
    if (!m_splitterAuto || !isVisible())
        return;
    int widest = 0;
    for (QTableWidget *t : m_totals)
        widest = std::max(widest, t->width());
    const QWidget *page = m_totals[0]->parentWidget();
    const QMargins margins = page->layout()->contentsMargins();
    // The difference between the tab widget and its current page is the width the tab frame takes
    // up.
    const int needed = widest + margins.left() + margins.right()
        + (m_side->width() - m_side->currentWidget()->width()) + 4;
    const QList<int> sizes = m_splitter->sizes();
    if (sizes.size() != 2 || sizes.at(1) >= needed)
        return;
    const int total = sizes.at(0) + sizes.at(1);
    const int side = std::min(needed, total / 2);
    m_splitter->setSizes({ total - side, side });
}

// Runs again whenever the headings, the devices, the categories or the totals change, as each can
// alter the widest text of a column.
void ArchiveWindow::sizeColumns()
{
    // Each column but the name as wide as its heading and its longest text,
    // so the date, the number and the category always show whole.
    const QFontMetrics fm = m_table->fontMetrics();
    const QFontMetrics heading = m_table->horizontalHeader()->fontMetrics();
    const int pad = fm.averageCharWidth() * 3;
    // The heading's room for the sort arrow.
    const int arrow = heading.height() + pad;
    // The longest category among the calls shown (before the totals are, any).
    QStringList categories = m_categories.names();
    // Once totals are there, only categories that occur in them count, so a long name without
    // calls does not widen the column. The last row is the total and is left out; the max keeps
    // the count from going below zero for an empty table.
    if (m_shown) {
        categories.clear();
        for (const QStringList &row : m_shown->perCategory.rows.mid(
                 0, std::max<qsizetype>(0, m_shown->perCategory.rows.size() - 1)))
            categories << row.value(0);
    }
    QString category;
    for (const QString &name : categories)
        if (fm.horizontalAdvance(name) > fm.horizontalAdvance(category))
            category = name;
    QString device;
    for (int i = 0; i < m_device->count(); ++i)
        if (fm.horizontalAdvance(m_device->itemText(i)) > fm.horizontalAdvance(device))
            device = m_device->itemText(i);
    // The date, user and number columns are measured by sample texts and not by their rows, so the
    // model need not be read for it.
    const std::pair<CallColumn, QString> widest[] = {
        { CallColumn::DateTime, QStringLiteral("2026-12-31 23:59") },
        { CallColumn::User, QStringLiteral("00000") },
        { CallColumn::Number, QStringLiteral("0000000000000000") },
        { CallColumn::Category, category },
        { CallColumn::Device, device },
    };
    for (const auto &[column, text] : widest) {
        const int c = int(column);
        const QString title = m_model->headerData(c, Qt::Horizontal).toString();
        m_table->setColumnWidth(c,
            std::max(fm.horizontalAdvance(text) + pad, heading.horizontalAdvance(title) + arrow));
    }
    // The name at least as wide as its heading and a short name (longer ones
    // cut short in their column); narrower views scroll sideways rather than
    // drop a column.
    const QString name = m_model->headerData(int(CallColumn::Name), Qt::Horizontal).toString();
    const int least
        = std::max(fm.averageCharWidth() * 8 + pad, heading.horizontalAdvance(name) + arrow);
    m_table->horizontalHeader()->setMinimumSectionSize(fm.averageCharWidth() * 4);
    m_nameWidth = least;
    // Needs the widths of the other columns and m_nameWidth, so it comes last.
    fitNameColumn();
}

// Reads the rows for the present filter at once and has the totals follow. With totalsNow they are
// asked for directly, otherwise when the event loop is next free; in both cases they arrive later,
// from the reader.
void ArchiveWindow::refresh(bool totalsNow)
{
    // This run covers what either timer was waiting to do.
    m_refreshTimer->stop();
    m_totalsTimer->stop();
    const CallFilter f = currentFilter();
    int selectedUsers = int(f.users.size());
    // The labels of the two menus carry the number of ticks, for example "(2)" for two users. They
    // are set before the check for an open archive, so they are right without one too.
    m_users->setText((selectedUsers
            ? m_texts.text(K::DescrUtentiFiltro) + QStringLiteral(" (%1)").arg(selectedUsers)
            : m_texts.text(K::NomeTuttiUtenti)));
    m_categoriesButton->setText((f.categories.isEmpty()
            ? m_texts.text(K::NomeTutteCategorie)
            : m_texts.text(K::DescrCategorie) + QStringLiteral(" (%1)").arg(f.categories.size())));
    if (!m_archiveOpen)
        return;
    // Given before the reload, which may already need the present categories.
    m_alertsPage->setCategories(m_categories);
    m_alertsPage->reload(f);
    m_model->setFilter(f);
    // A query stopped by the time limit gets a message of its own, which names the limit in
    // seconds. The totals are not asked for after a failure, so the preparation they would have
    // started is started here.
    if (!m_model->reload(m_archive.database())) {
        if (m_model->timedOut())
            m_status->setText(
                m_texts.text(K::MessServerLento).arg(ViewerTimeouts::windowMs / 1000));
        else
            showError(m_model->lastError());
        startPreparation();
        return;
    }
    // Other calls: from the first of them.
    if (std::exchange(m_filterChanged, false))
        m_table->scrollToTop();
    if (totalsNow)
        updateTotals();
    else
        m_totalsTimer->start();
}

// Asks the reader for the totals and returns at once. The outer lambda runs with the reader's
// archive and works on the copies alone. The inner one touches the widgets and members, so it is
// handed back to be run on the window's thread.
void ArchiveWindow::updateTotals()
{
    m_totalsTimer->stop();
    if (!m_archiveOpen || !m_reader)
        return;
    // The worker reads with copies: the window may change its own meanwhile.
    const CallReportRequest request = totalsRequest(false);
    const CallCategories categories = m_categories;
    const EntryNameBook names = m_names;
    const QString source = m_query->callSource();
    const ExtraTexts texts = m_texts;
    m_reader->read(ArchiveReader::Totals, [=](CallArchive &archive) {
        CallViewQuery query(categories, names);
        query.setCallSource(source);
        QString error;
        std::optional<CallReportData> data
            = buildCallTotals(archive.database(), query, request, texts, &error);
        return ArchiveReader::Done([this, data = std::move(data), error] {
            // A failure leaves m_shown empty. sizeColumns then measures all category names again,
            // and prepareArchive shows its note without a number of calls.
            m_shown = data;
            if (m_shown)
                showTotals(*m_shown);
            else
                showError(error);
            // showTotals has just put the errors in the status, so they are dropped and the next
            // totals do not repeat them. While a preparation is due or running the status shows
            // that note instead, and errors are kept.
            if (!m_preparing) {
                m_preparationError.reset();
                m_categoriesError.reset();
            }
            startPreparation();
            emit totalsShown();
        });
    });
}

// Covers both stages, the wait on the timer and the work of the reader. The delay after a filter
// change, which m_refreshTimer holds, is not counted.
bool ArchiveWindow::totalsPending() const
{
    return m_totalsTimer->isActive() || (m_reader && m_reader->pending(ArchiveReader::Totals));
}

// Also covers the alerts' reader, which may still be counting when the totals are already shown.
bool ArchiveWindow::readsPending() const
{
    return m_totalsTimer->isActive() || (m_reader && !m_reader->idle())
        || (m_alertsReader && !m_alertsReader->idle());
}

CallReportRequest ArchiveWindow::totalsRequest(bool itemised) const
{
    CallReportRequest request;
    request.filter = currentFilter();
    request.itemised = itemised;
    request.allAlerts = m_allAlerts->isChecked();
    const int kind = m_period->currentData().toInt();
    // A named period is given as its name followed by its days in brackets. For every period and
    // for a range the text is left unset.
    if (kind != CallPeriod::All && kind != CallPeriod::Range)
        request.periodText = m_period->currentText() + QStringLiteral(" (")
            + reportPeriodText(request.filter, m_texts) + QLatin1Char(')');
    return request;
}

// Builds the data of a printed or saved report on the window's own connection, so the window waits
// for it. When it fails the error is already in the status, and the callers simply stop.
std::optional<CallReportData> ArchiveWindow::reportData()
{
    QString error;
    // The whole period's calls on purpose: no time limit.
    const ViewerTimeouts::Lifted unlimited(m_archive.database(), ViewerTimeouts::windowMs);
    std::optional<CallReportData> data = buildCallReport(
        m_archive.database(), *m_query, totalsRequest(m_itemised->isChecked()), m_texts, &error);
    if (!data)
        showError(error);
    return data;
}

// Puts finished totals on screen. The tables are filled before the columns and the splitter are
// adjusted, because those steps measure them.
void ArchiveWindow::showTotals(const CallReportData &data)
{
    // Empty tables say why: no call in the period, or none in the archive.
    QString status = callsText(data.totals.total());
    // The archive is called empty only when no filter is set at all and the table has no rows.
    // With any filter on, the text says that the choice has no calls.
    if (data.totals.total() == 0)
        status = m_model->rowCount() == 0 && !currentFilter().from && !currentFilter().to
                && currentFilter().users.isEmpty() && currentFilter().device.isEmpty()
                && currentFilter().categories.isEmpty() && currentFilter().numberContains.isEmpty()
            ? m_texts.text(K::MessArchivioVuoto)
            : data.noCalls;
    // A note such as the one after saving the categories is shown with one set of totals; the
    // exchange empties it so that it does not return with the next.
    if (!m_savedNote.isEmpty())
        status += QStringLiteral("  ") + std::exchange(m_savedNote, QString());
    showStatus(status);
    fillTable(m_totals[0], data.perUser);
    fillTable(m_totals[1], data.perCategory);
    fillTable(m_totals[2], data.perMonth);
    m_periodLegend->setText(periodLegend(data));
    sizeColumns();
    placeSplitter();
    widenSideForTotals();
    // The least size follows the number of users and their labels, and the scroll area shows bars
    // when it exceeds the room. The height never goes below 200.
    m_userChart->setMinimumSize(userChartWidth(data, m_userChart->font()),
        std::max(200, userChartHeight(data, m_userChart->font())));
    // The views own their charts: setting a new one deletes the old.
    QChart *old = m_periodChart->chart();
    m_periodChart->setChart(makePeriodChart(data));
    // setChart gives the previous chart back to the caller, so it is deleted here, after the view
    // has let go of it.
    delete old;
    old = m_userChart->chart();
    m_userChart->setChart(makeUserChart(data));
    delete old;
}

QString ArchiveWindow::callsText(qint64 calls) const
{
    return m_texts.counted(K::MessUnaChiamata, K::MessNumChiamate, calls).arg(calls);
}

// Replaces the whole status line, including a note that showStatus had put there, until the next
// totals write it again.
void ArchiveWindow::showError(const QString &text)
{
    m_status->setText(m_texts.text(K::MessErrArchivio).arg(text));
}

QString ArchiveWindow::exportFolder() const
{
    // The folder of the last export, while it is there; else the Documents.
    QSettings s(QDir(m_env.settingsFolder).filePath(settingsFileName()), QSettings::IniFormat);
    const QString last = s.value(QStringLiteral("exportFolder")).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

// The word is a ViewerKey passed as a plain number and turned back at the end.
QString ArchiveWindow::suggestedName(int word, const QString &extension) const
{
    // "calls-2026-12-14.csv", "report-2026-11.pdf": the period of the filter
    // when it is one month, one year or a range, else today.
    const CallFilter f = currentFilter();
    const std::optional<QDate> first = f.firstDay(), last = f.lastDay();
    QString when = m_env.today().toString(Qt::ISODate);
    if (first && last) {
        // The first day is carried to the next month and one day is taken off: 2026-11-01 becomes
        // 2026-12-01 and then 2026-11-30, and if that is the last day the name says 2026-11. From
        // 2026-11-05 to 2026-11-20 no case fits, and it says 2026-11-05_2026-11-20.
        if (first->day() == 1 && *last == first->addMonths(1).addDays(-1))
            when = first->toString(QStringLiteral("yyyy-MM"));
        else if (first->dayOfYear() == 1 && *last == QDate(first->year(), 12, 31))
            when = QString::number(first->year());
        else if (*first == *last)
            when = first->toString(Qt::ISODate);
        else
            when = first->toString(Qt::ISODate) + QLatin1Char('_') + last->toString(Qt::ISODate);
    }
    return m_texts.text(K(word)) + QLatin1Char('-') + when + QLatin1Char('.') + extension;
}

// Gives no path when the archive is not open or the operator cancels. The chosen folder is
// remembered at once, so the next dialog starts there even if the writing then fails.
std::optional<QString> ArchiveWindow::askSavePath(
    int description, int title, const QString &pattern, const QString &name)
{
    if (!m_archiveOpen)
        return std::nullopt;
    Dialogs::FileRequest r;
    r.filter = dialogFilter(m_texts.text(K(description)), pattern);
    r.title = m_texts.text(K(title));
    r.folder = exportFolder();
    r.initialName = name;
    const std::optional<QString> path = m_env.dialogs->saveFile(r);
    if (path) {
        QSettings s(QDir(m_env.settingsFolder).filePath(settingsFileName()), QSettings::IniFormat);
        s.setValue(QStringLiteral("exportFolder"), QFileInfo(*path).absolutePath());
    }
    return path;
}

// Success goes to the status line, with the note logAccess may have left for this same export. A
// failure is shown in a dialog, which the next refresh cannot overwrite.
void ArchiveWindow::tellWritten(const QString &path, bool written, const QString &why)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (written) {
        m_status->setText(m_texts.text(K::MessFileScritto).arg(shown)
            + (m_unlogged.isEmpty() ? QString() : QStringLiteral("  ") + m_unlogged));
        return;
    }
    QString text = m_texts.text(K::MessErrFile).arg(shown);
    if (!why.isEmpty())
        text += QStringLiteral("\r\n(") + why + QLatin1Char(')');
    m_env.dialogs->message(text, windowTitle(), Dialogs::Icon::Exclamation);
}

// The path comes first because the log line names it, and the line comes before the file, so an
// export that has to be logged and cannot be leaves no file. Logging is required only when full
// numbers are written.
void ArchiveWindow::exportCsv()
{
    const std::optional<QString> path = askSavePath(int(K::DescrFileCsv), int(K::PulsEsportaCsv),
        QStringLiteral("*.csv"), suggestedName(int(K::NomeFileChiamate), QStringLiteral("csv")));
    if (!path
        || !logAccess(AccessEntry::Action::CsvExport,
            AccessDetails(AccessDetails::Kind::CallsExported)
                .set(QLatin1String("filter"), currentFilter().logValues())
                .set(QLatin1String("to"), QDir::toNativeSeparators(*path)),
            currentFilter().fullNumbers))
        return;
    CallCsv::Failure failure;
    // The file takes every call of the filter, however long that lasts, so the window's limit is
    // lifted for it.
    const ViewerTimeouts::Lifted unlimited(m_archive.database(), ViewerTimeouts::windowMs);
    const bool written = CallCsv::write(m_archive.database(), *m_query, currentFilter(), *path,
        m_texts, &failure, CsvWriter::separatorOf(m_texts.text(K::SeparatoreCSV)))
                             .has_value();
    tellWritten(*path, written, failure.text);
}

// Says in the log what a report contains. The two options are entered only when they are on; the
// callers add where the report went, a file or a printer.
AccessDetails ArchiveWindow::reportDetails(AccessDetails::Kind kind) const
{
    AccessDetails d(kind);
    d.set(QLatin1String("filter"), currentFilter().logValues());
    if (m_itemised->isChecked())
        d.set(QLatin1String("itemised"), true);
    if (m_allAlerts->isChecked())
        d.set(QLatin1String("every"), true);
    return d;
}

// Follows the same order as the CSV export: path, log line, then the report. If the data cannot be
// built, reportData has already said why and no file is written.
void ArchiveWindow::saveReportPdf()
{
    const std::optional<QString> path = askSavePath(int(K::DescrFilePdf), int(K::PulsRapportoPdf),
        QStringLiteral("*.pdf"), suggestedName(int(K::NomeFileRapporto), QStringLiteral("pdf")));
    if (!path
        || !logAccess(AccessEntry::Action::PdfReport,
            reportDetails(AccessDetails::Kind::ReportWritten)
                .set(QLatin1String("to"), QDir::toNativeSeparators(*path)),
            currentFilter().fullNumbers))
        return;
    const std::optional<CallReportData> data = reportData();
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
    // The log line can only be made after the dialog, since it names the printer chosen there.
    // Cancelling leaves no line.
    if (dialog.exec() != QDialog::Accepted
        || !logAccess(AccessEntry::Action::Print,
            reportDetails(AccessDetails::Kind::ReportPrinted)
                .set(QLatin1String("printer"), printer.printerName()),
            currentFilter().fullNumbers))
        return;
    const std::optional<CallReportData> data = reportData();
    if (data)
        paintCallReport(printer, *data);
}

// Lets the operator edit the rules as text. They count in this window at once; the archive gets
// them from the preparation, after the totals that the refresh at the end asks for.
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
    // The names of default categories are turned into the shown language here, and storedRules
    // turns them back after the edit. The carriage returns are taken out because the editor works
    // with plain line feeds.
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
    // Set before prepareArchive, which looks at it and would otherwise find an already prepared
    // archive with nothing to do. The true marks an edit, which replaces the rules the archive
    // holds.
    m_unstored = ArchivePreparation::CategoryStore { m_categories.rules(), true };
    m_savedNote = m_texts.text(K::MessCategorieSalvate);
    prepareArchive();
    fillCategories();
    refresh();
}

// Edits the whole history of names as a table of device, user, first day and name. The dialog
// closes only when the rows have been read and stored, so a mistake does not cost the operator the
// other changes.
void ArchiveWindow::editNames()
{
    if (isReadOnly())
        return;
    const std::optional<QList<EntryName>> history = m_archive.entryNameHistory();
    if (!history) {
        m_env.dialogs->message(
            m_texts.text(K::MessNomiNonSalvati).arg(m_archive.lastError().message), windowTitle(),
            Dialogs::Icon::Exclamation);
        return;
    }
    QDialog dialog(this);
    dialog.setWindowTitle(m_texts.text(K::TitoloNomi));
    auto *layout = new QVBoxLayout(&dialog);
    auto *help = new QLabel(m_texts.text(K::DescrNomi), &dialog);
    help->setWordWrap(true);
    auto *table = new QTableWidget(int(history->size()), 4, &dialog);
    table->setObjectName(QStringLiteral("NamesTable"));
    table->setHorizontalHeaderLabels({ m_texts.text(ArchiveKey::ColDispositivo),
        m_texts.text(K::ColUtente), m_texts.text(K::ColDalGiorno), m_texts.text(K::ColNome) });
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each user's names one under the other, in the order of their days.
    for (int r = 0; r < history->size(); ++r) {
        const EntryName &n = history->at(r);
        const QStringList cells { n.device, QString::number(n.entry), EntryNames::fromText(n.from),
            n.name };
        for (int c = 0; c < 4; ++c)
            table->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    auto *add = new QPushButton(m_texts.text(K::PulsAggiungiNome), &dialog);
    auto *remove = new QPushButton(m_texts.text(K::PulsTogliNome), &dialog);
    connect(add, &QPushButton::clicked, table, [this, table] {
        const int r = table->rowCount();
        // The device of the new row is the one chosen in the window, else that of the row above,
        // else blank. The cursor then goes to column 1, the user number, the first cell left to
        // fill.
        table->insertRow(r);
        // A new name is most often one of the device shown, from today.
        const QString device = m_device->currentIndex() > 0 ? m_device->currentText()
            : r > 0 && table->item(r - 1, 0)                ? table->item(r - 1, 0)->text()
                                                            : QString();
        const QStringList cells { device, QString(),
            EntryNames::fromText(EntryNames::dayKey(QDate::currentDate())), QString() };
        for (int c = 0; c < 4; ++c)
            table->setItem(r, c, new QTableWidgetItem(cells.at(c)));
        table->setCurrentCell(r, 1);
    });
    connect(remove, &QPushButton::clicked, table, [table] {
        QList<int> rows;
        for (const QModelIndex &i : table->selectionModel()->selectedRows())
            rows << i.row();
        // Removed from the bottom up, because removing a row shifts those below it. With rows 2
        // and 5 selected, taking 2 first would turn row 5 into row 4.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int r : rows)
            table->removeRow(r);
    });
    auto *box = new QDialogButtonBox(&dialog);
    box->addButton(m_texts.text(K::PulsSalva), QDialogButtonBox::AcceptRole);
    box->addButton(m_texts.text(K::PulsChiudi), QDialogButtonBox::RejectRole);
    // Capturing by reference holds because the dialog runs inside this method, while its locals
    // are still there.
    connect(box, &QDialogButtonBox::accepted, &dialog, [&] {
        QList<QStringList> rows;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            // A cell may have no item, and then counts as an empty text.
            for (int c = 0; c < 4; ++c)
                cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
            rows << cells;
        }
        EntryNames::ReadError bad;
        const std::optional<QList<EntryName>> names = EntryNames::fromRows(rows, {}, m_texts, &bad);
        if (!names) {
            table->selectRow(bad.line - 1);
            m_env.dialogs->message(m_texts.text(K::MessNomiRigaDialogo).arg(bad.line).arg(bad.why),
                dialog.windowTitle(), Dialogs::Icon::Exclamation);
            return;
        }
        // The edited list takes the place of the whole stored history, which is why unchanged rows
        // are passed along too.
        if (!m_archive.setEntryNameHistory(*names)) {
            m_env.dialogs->message(
                m_texts.text(K::MessNomiNonSalvati).arg(m_archive.lastError().message),
                dialog.windowTitle(), Dialogs::Icon::Exclamation);
            return;
        }
        dialog.accept();
    });
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch(1);
    row->addWidget(box);
    layout->addWidget(help);
    layout->addWidget(table, 1);
    layout->addLayout(row);
    dialog.resize(620, 420);
    if (dialog.exec() == QDialog::Accepted)
        archiveChanged();
}

// Runs after build and before the texts are set. The period is only noted here, since its box has
// no entries yet.
void ArchiveWindow::restoreState()
{
    QSettings s(QDir(m_env.settingsFolder).filePath(settingsFileName()), QSettings::IniFormat);
    if (!restoreGeometry(s.value(QStringLiteral("geometry")).toByteArray()))
        resize(1100, 640);
    // A saved splitter state counts as placed by the operator, so neither placeSplitter nor
    // widenSideForTotals will move it. Without one, both may.
    m_splitterPlaced = m_splitter->restoreState(s.value(QStringLiteral("splitter")).toByteArray());
    m_splitterAuto = !m_splitterPlaced;
    m_initialPeriod = std::clamp(s.value(QStringLiteral("period"), 0).toInt(), 0, 4);
    {
        // Logged once the login's rights are known (applyRights).
        const QSignalBlocker block(m_fullNumbers);
        m_fullNumbers->setChecked(s.value(QStringLiteral("fullNumbers"), false).toBool());
    }
    m_itemised->setChecked(s.value(QStringLiteral("itemised"), false).toBool());
    m_allAlerts->setChecked(s.value(QStringLiteral("allAlerts"), false).toBool());
    // A missing or unreadable date is invalid, and the range set in build then stays.
    const QDate from = s.value(QStringLiteral("from")).toDate();
    const QDate to = s.value(QStringLiteral("to")).toDate();
    if (from.isValid())
        m_rangeFrom = from;
    if (to.isValid())
        m_rangeTo = to;
}

// Writes the keys that restoreState reads, so the two have to change together. The dates are the
// operator's own range, even while another period is shown.
void ArchiveWindow::saveState()
{
    QSettings s(QDir(m_env.settingsFolder).filePath(settingsFileName()), QSettings::IniFormat);
    s.setValue(QStringLiteral("geometry"), saveGeometry());
    s.setValue(QStringLiteral("splitter"), m_splitter->saveState());
    s.setValue(QStringLiteral("period"), m_period->currentIndex());
    s.setValue(QStringLiteral("fullNumbers"), m_fullNumbers->isChecked());
    s.setValue(QStringLiteral("itemised"), m_itemised->isChecked());
    s.setValue(QStringLiteral("allAlerts"), m_allAlerts->isChecked());
    s.setValue(QStringLiteral("from"), m_rangeFrom);
    s.setValue(QStringLiteral("to"), m_rangeTo);
}

// Saved while the window is still visible. Once closed it is hidden, so the destructor does not
// save a second time.
void ArchiveWindow::closeEvent(QCloseEvent *event)
{
    saveState();
    event->accept();
}
