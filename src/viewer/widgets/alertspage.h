#pragma once

#include "archive/callalerts.h"
#include "viewer/alertsmodel.h"
#include "viewer/callfilter.h"

#include <QWidget>
#include <optional>

class ArchiveReader;
class CallArchive;
class Dialogs;
class ExtraTexts;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

// The Alerts tab of the archive window: the alerts of the window's period and
// device, filtered by rule and by whether they are acknowledged; acknowledges
// the selected ones, edits the rules as text, applies them to the period.
class AlertsPage : public QWidget {
    Q_OBJECT
public:
    AlertsPage(CallArchive &archive, const ExtraTexts &texts, const EntryNameBook &names,
        Dialogs *dialogs, QWidget *parent = nullptr);

    // Whether there is an archive to read, and to write.
    void setArchive(bool open, bool readOnly);
    void setCategories(const CallCategories &categories) { m_categories = categories; }
    // Where the counts are read, off the window's thread (none: here).
    void setReader(ArchiveReader *reader) { m_reader = reader; }
    // Reads the alerts again for the window's filter.
    void reload(const CallFilter &filter);
    void retranslate();

    // Stores a rule text; false (and said to the operator) when it is refused.
    bool saveRules(const QString &text);

    AlertsModel &model() { return *m_model; }
    QTableView *table() const { return m_table; }
    QComboBox *kindBox() const { return m_kind; }
    QCheckBox *openOnlyBox() const { return m_openOnly; }
    QLabel *countLabel() const { return m_count; }

public slots:
    void acknowledgeSelected();
    void editRules();
    void recheckPeriod();

private:
    void reloadNow();
    void showCounts(const std::optional<AlertCounts> &counts);
    void showError(const QString &text);

    CallArchive &m_archive;
    const ExtraTexts &m_texts;
    Dialogs *m_dialogs;
    std::optional<CallCategories> m_categories;
    ArchiveReader *m_reader = nullptr;
    std::optional<AlertCounts> m_counts;
    QString m_countNote; // said after the counts (the alerts a recheck raised)
    AlertsModel *m_model;
    CallFilter m_filter;
    bool m_open = false;
    bool m_readOnly = true;

    QLabel *m_kindLabel = nullptr;
    QComboBox *m_kind = nullptr;
    QCheckBox *m_openOnly = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_acknowledge = nullptr, *m_rules = nullptr, *m_recheck = nullptr;
};
