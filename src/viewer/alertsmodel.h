#pragma once

#include "archive/callalerts.h"
#include "viewer/callview.h"

#include <QAbstractTableModel>
#include <QList>

class ExtraTexts;

// The alerts of the archive window's Alerts tab: read by a filter a page at
// a time as the view scrolls, shown with names and masked numbers,
// acknowledged one or many at a time.
class AlertsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DateTime, User, Name, Rule, Level, Number, Acknowledged, ColumnCount };

    AlertsModel(const ExtraTexts &texts, const EntryNameBook &names, QObject *parent = nullptr);

    static constexpr int PageSize = 200;

    // Reads the first page of the alerts of the filter from db, which the
    // next pages are read from too; false (and *error) on a database error,
    // the rows then being none.
    bool load(QSqlDatabase db, const AlertFilter &filter, QString *error = nullptr);
    void setFullNumbers(bool full);
    // After a change of language.
    void retranslate();

    const StoredAlert &alertAt(int row) const { return m_alerts.at(row); }
    // The unacknowledged alerts among the rows.
    QList<qint64> openIds(const QList<int> &rows) const;
    // Those read so far.
    qint64 openCount() const;

    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    const ExtraTexts &m_texts;
    const EntryNameBook &m_names;
    QList<StoredAlert> m_alerts;
    bool m_fullNumbers = false;
    // The connection the pages are read from, by name: a copy would keep it
    // from closing with its archive.
    QString m_connection;
    AlertFilter m_filter;
    bool m_more = false; // the last page read was full
};
