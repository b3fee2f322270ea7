#pragma once

#include "archive/accesslog.h"
#include "lang/extratexts.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <optional>

class CallArchive;

// The archive's access log as a read-only table for the window: time (local),
// login, computer, program, action and details (these in the operator's
// language, see AccessText).
class AccessLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Login, Computer, Program, Action, Details, ColumnCount };

    explicit AccessLogModel(const ExtraTexts &texts, QObject *parent = nullptr);

    // Reads the lines logged on the days from first to last (local days, both
    // whole; either open). False (and lastError()) when the archive fails;
    // the table is then empty.
    bool reload(
        CallArchive &archive, const std::optional<QDate> &first, const std::optional<QDate> &last);
    QString lastError() const { return m_error; }
    const QList<AccessEntry> &lines() const { return m_lines; }
    // The captions changed language.
    void retranslate();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const ExtraTexts &m_texts;
    QList<AccessEntry> m_lines;
    QString m_error;
};
