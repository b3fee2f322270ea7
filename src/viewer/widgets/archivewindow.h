#pragma once

#include "archive/archiveroles.h"
#include "archive/callarchive.h"
#include "archive/callcategories.h"
#include "lang/extratexts.h"
#include "viewer/accesslogmodel.h"
#include "viewer/archivepreparation.h"
#include "viewer/callreport.h"
#include "viewer/callrowsmodel.h"
#include "viewer/callview.h"
#include "viewer/widgets/alertspage.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>

class ArchiveReader;
class Dialogs;
class LegacyImportDialog;
class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableView;
class QTableWidget;
class QTabWidget;
class QTimer;
class Stringhe;

// The call archive window: the archived calls with names, filters, totals, a
// chart, CSV export and a report on PDF or paper. Its place and size, and the
// operator's choices, are kept in ArchiveWindow.ini beside the settings.
class ArchiveWindow : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        // ArchiveWindow.ini lives here, and Categories.txt, which an archive
        // without categories takes once
        QString settingsFolder;
        QString archiveLocation; // empty: the archive in the settings folder
        // The language file of the texts (setLanguage changes it later); the
        // category table is first made in its language.
        QString languageFile;
        Dialogs *dialogs = nullptr;
        std::function<QDate()> today;
        // How long the preparation of the archive waits for another program
        // that is writing to it before it gives up (ms).
        int preparationWaitMs = CallArchive::Options().waitMs;
        // Whether a path may be written (unset: as the system says); an
        // archive that may not be is shown read-only.
        std::function<bool(const QString &path)> canWrite;
        // The device old downloads are imported for (empty: the archive's default).
        QString device;
    };

    explicit ArchiveWindow(Environment env, QWidget *parent = nullptr);
    ~ArchiveWindow() override;

    static QString settingsFileName() { return QStringLiteral("ArchiveWindow.ini"); }

    // The texts of the language file (the built-in names of the entries come
    // from strings); the captions change at once.
    void setLanguage(const Stringhe &strings, const QString &languageFile);
    // The same with the texts the main window loaded: strings.extra().
    void setLanguage(const Stringhe &strings);

    // Controls, for tests.
    CallRowsModel &model() { return *m_model; }
    QTableView *table() const { return m_table; }
    QComboBox *periodBox() const { return m_period; }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QComboBox *deviceBox() const { return m_device; }
    QLineEdit *numberEdit() const { return m_number; }
    QCheckBox *fullNumbersBox() const { return m_fullNumbers; }
    QCheckBox *itemisedBox() const { return m_itemised; }
    QCheckBox *allAlertsBox() const { return m_allAlerts; }
    QTableWidget *totalsTable(int which) const { return m_totals[which]; }
    QLabel *statusLabel() const { return m_status; }
    QTabWidget *sideTabs() const { return m_side; }
    QChartView *periodChartView() const { return m_periodChart; }
    QChartView *userChartView() const { return m_userChart; }
    QLabel *periodLegendLabel() const { return m_periodLegend; }
    QMenu *usersMenu() const { return m_usersMenu; }
    QMenu *categoriesMenu() const { return m_categoriesMenu; }
    const CallCategories &categories() const { return m_categories; }
    const std::optional<CallReportData> &shownTotals() const { return m_shown; }
    // Whether totals asked for are still to come (they are read off the
    // window's thread; totalsShown says when they are shown).
    bool totalsPending() const;
    // Whether any read off the window's thread is still to come.
    bool readsPending() const;
    // Whether the archive is being prepared for faster sorts and totals.
    bool isPreparing() const { return m_preparing; }
    // The archive could not be written here and is only read.
    bool isReadOnly() const { return m_archiveOpen && m_archive.isReadOnly(); }
    QPushButton *categoriesEditButton() const { return m_editCategories; }
    QPushButton *namesEditButton() const { return m_editNames; }
    AlertsPage *alertsPage() const { return m_alertsPage; }
    // The access log's tab (shown to a login that may read the log).
    QWidget *accessLogPage() const;
    AccessLogModel &accessLogModel() { return *m_logModel; }
    QComboBox *logPeriodBox() const { return m_logPeriod; }
    QDateEdit *logFromEdit() const { return m_logFrom; }
    QDateEdit *logToEdit() const { return m_logTo; }
    // What the archive's login may do (everything on a SQLite file).
    const ArchiveRoles::Rights &rights() const { return m_rights; }
    QLabel *policyNotice() const { return m_policyNotice; }
    QPushButton *policyButton() const { return m_policyButton; }
    QPushButton *importOldButton() const { return m_importOld; }
    // The dialog of the last import of old downloads (none before the first).
    LegacyImportDialog *legacyImportDialog() const { return m_importDialog; }

    CallFilter currentFilter() const;

public slots:
    // The archive has new calls or names (after a download or an upload): the
    // devices, names, table and totals are read again.
    void archiveChanged();
    // Applies the filters now (the controls wait a moment for more typing):
    // the table at once, then the totals and charts, which read every call of
    // the filter; they follow as soon as the table is shown unless asked now.
    void refresh(bool totalsNow = true);
    void updateTotals();
    void exportCsv();
    void saveReportPdf();
    void printReport();
    void editCategories();
    // Every user's names with the days they hold from, edited and stored in
    // place of the archive's.
    void editNames();
    // Reads the access log of the tab's period again.
    void refreshAccessLog();
    // The retention policy dialog; a policy that changes calls now is stored
    // and applied only once the operator confirms what it changes.
    void editRetentionPolicy();
    // Old downloads, a folder or files, into the archive off the window's
    // thread, in a dialog that shows how far it got and what each file gave.
    void importOldDownloads();

signals:
    void totalsShown();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    // Everything that follows m_texts and the entries' built-in names.
    void applyLanguage(const Stringhe &strings);
    void retranslate();
    void openArchive();
    void loadCategories();
    void prepareArchive();
    void startPreparation();
    void preparationEnded(bool ok, const QString &error);
    void categoriesStored(const QList<CategoryRule> &archiveRules);
    void useCategoryRules(const QList<CategoryRule> &rules);
    void showStatus(const QString &text);
    void showPolicy();
    void fillUsers(const QList<int> &users);
    void fillCategories();
    void showTotals(const CallReportData &data);
    // The report as the operator asked for it, read here (PDF, printer).
    std::optional<CallReportData> reportData();
    CallReportRequest totalsRequest(bool itemised) const;
    void scheduleRefresh();
    void showPeriodDates();
    void sizeColumns();
    void fitNameColumn();
    void placeSplitter();
    void restoreState();
    void saveState();
    void showError(const QString &text);
    void widenSideForTotals();
    // "1 call", "5 calls".
    QString callsText(qint64 calls) const;
    // The save dialog for an export (texts by ExtraTexts key), in the folder of
    // the last export with the name suggested; nothing when cancelled.
    std::optional<QString> askSavePath(
        int description, int title, const QString &pattern, const QString &name);
    QString exportFolder() const;
    // The name an export is offered under: the word (an ExtraTexts key) in the
    // window's language, the period and the extension.
    QString suggestedName(int word, const QString &extension) const;
    void tellWritten(const QString &path, bool written, const QString &why = QString());
    // The line an action needs before it shows or writes anything (see
    // AccessLog); false, and the operator told why, when the log refuses it.
    // required false (an export of masked numbers): what the log refuses goes
    // ahead all the same, the status saying so (m_unlogged).
    bool logAccess(AccessEntry::Action action, const AccessDetails &details, bool required = true);
    // The line of a report written or printed: the filter and what it holds.
    AccessDetails reportDetails(AccessDetails::Kind kind) const;
    void fullNumbersToggled(bool on);
    void applyRights();

    Environment m_env;
    ExtraTexts m_texts;
    QString m_everyone = QStringLiteral("Everyone");
    QString m_userWord = QStringLiteral("User");
    CallArchive m_archive;
    bool m_archiveOpen = false;
    CallCategories m_categories;
    // The colours the categories have, by stored name (removed ones too).
    CallCategories::Colours m_colours;
    EntryNameBook m_names;
    std::unique_ptr<CallViewQuery> m_query;
    CallRowsModel *m_model = nullptr;
    std::optional<CallReportData> m_shown;
    QList<int> m_knownUsers;
    ArchivePreparation *m_preparation = nullptr;
    bool m_preparing = false;
    bool m_preparationStarted = false;
    std::optional<QString> m_preparationError; // shown once with the next totals
    std::optional<QString> m_categoriesError; // likewise
    // Rules shown but not yet in the archive: the preparation stores them.
    std::optional<ArchivePreparation::CategoryStore> m_unstored;
    int m_initialPeriod = 0;

    QLabel *m_periodLabel = nullptr, *m_fromLabel = nullptr, *m_toLabel = nullptr;
    QLabel *m_deviceLabel = nullptr, *m_numberLabel = nullptr;
    QComboBox *m_period = nullptr;
    QDateEdit *m_from = nullptr, *m_to = nullptr;
    QDate m_rangeFrom, m_rangeTo; // the operator's range, kept while another period is chosen
    QComboBox *m_device = nullptr;
    QPushButton *m_users = nullptr, *m_categoriesButton = nullptr;
    QMenu *m_usersMenu = nullptr, *m_categoriesMenu = nullptr;
    QLineEdit *m_number = nullptr;
    QCheckBox *m_fullNumbers = nullptr;
    QSplitter *m_splitter = nullptr;
    QTableView *m_table = nullptr;
    QTabWidget *m_side = nullptr;
    QLabel *m_totalsTitles[3] = {};
    QTableWidget *m_totals[3] = {};
    QChartView *m_periodChart = nullptr, *m_userChart = nullptr;
    AlertsPage *m_alertsPage = nullptr;
    QLabel *m_periodLegend = nullptr;
    QScrollArea *m_userChartArea = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_editNames = nullptr;
    QPushButton *m_editCategories = nullptr, *m_csv = nullptr, *m_pdf = nullptr, *m_print = nullptr;
    QCheckBox *m_itemised = nullptr, *m_allAlerts = nullptr;
    ArchiveReader *m_reader = nullptr;
    ArchiveReader *m_alertsReader = nullptr;
    ArchiveRoles::Rights m_rights;
    AccessLogModel *m_logModel = nullptr;
    QWidget *m_logPage = nullptr;
    QScrollArea *m_logTab = nullptr, *m_alertsTab = nullptr;
    QLabel *m_logPeriodLabel = nullptr, *m_logFromLabel = nullptr, *m_logToLabel = nullptr;
    QComboBox *m_logPeriod = nullptr;
    QDateEdit *m_logFrom = nullptr, *m_logTo = nullptr;
    QTableView *m_logTable = nullptr;
    QLabel *m_policyNotice = nullptr;
    QPushButton *m_policyButton = nullptr;
    QPushButton *m_importOld = nullptr;
    LegacyImportDialog *m_importDialog = nullptr;
    QStringList m_exportTitles; // of the language in use
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_totalsTimer = nullptr;
    bool m_filterChanged = false; // since the table was last read
    int m_nameWidth = 0; // the least the name column takes
    bool m_splitterPlaced = false;
    // Placed by the window, not by the operator nor kept from the last time:
    // it widens the side to the totals' tables once they are known.
    bool m_splitterAuto = true;
    QString m_unlogged; // why the last action went ahead without its line
    QString m_savedNote; // said once with the next totals (categories saved) // by the operator, or
                         // once by placeSplitter
};
