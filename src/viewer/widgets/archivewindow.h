#pragma once

#include "archive/callarchive.h"
#include "archive/callcategories.h"
#include "lang/extratexts.h"
#include "viewer/archivepreparation.h"
#include "viewer/callreport.h"
#include "viewer/callrowsmodel.h"
#include "viewer/callview.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>

class Dialogs;
class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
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
    };

    explicit ArchiveWindow(Environment env, QWidget *parent = nullptr);
    ~ArchiveWindow() override;

    static QString settingsFileName() { return QStringLiteral("ArchiveWindow.ini"); }

    // The texts of the language file (the built-in names of the entries come
    // from strings); the captions change at once.
    void setLanguage(const Stringhe &strings, const QString &languageFile);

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
    QTableWidget *totalsTable(int which) const { return m_totals[which]; }
    QLabel *statusLabel() const { return m_status; }
    QTabWidget *sideTabs() const { return m_side; }
    QMenu *usersMenu() const { return m_usersMenu; }
    QMenu *categoriesMenu() const { return m_categoriesMenu; }
    const CallCategories &categories() const { return m_categories; }
    const std::optional<CallReportData> &shownTotals() const { return m_shown; }
    // Whether the archive is being prepared for faster sorts and totals.
    bool isPreparing() const { return m_preparing; }
    // The archive could not be written here and is only read.
    bool isReadOnly() const { return m_archiveOpen && m_archive.isReadOnly(); }
    QPushButton *categoriesEditButton() const { return m_editCategories; }
    QLabel *policyNotice() const { return m_policyNotice; }
    QPushButton *policyButton() const { return m_policyButton; }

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
    // The retention policy dialog; a policy that changes calls now is stored
    // and applied only once the operator confirms what it changes.
    void editRetentionPolicy();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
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
    std::optional<CallReportData> reportData(bool itemised);
    void scheduleRefresh();
    void restoreState();
    void saveState();
    void showError(const QString &text);
    // The save dialog for an export (texts by ExtraTexts key); nothing when cancelled.
    std::optional<QString> askSavePath(int description, int title, const QString &pattern);
    void tellWritten(const QString &path, bool written, const QString &why = QString());

    Environment m_env;
    ExtraTexts m_texts;
    QString m_everyone = QStringLiteral("Everyone");
    QString m_userWord = QStringLiteral("User");
    CallArchive m_archive;
    bool m_archiveOpen = false;
    CallCategories m_categories;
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
    QLabel *m_status = nullptr;
    QPushButton *m_editCategories = nullptr, *m_csv = nullptr, *m_pdf = nullptr, *m_print = nullptr;
    QCheckBox *m_itemised = nullptr;
    QLabel *m_policyNotice = nullptr;
    QPushButton *m_policyButton = nullptr;
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_totalsTimer = nullptr;
};
