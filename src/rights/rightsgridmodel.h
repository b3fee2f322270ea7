#pragma once

#include <QAbstractTableModel>
#include <QString>

class RightsTables;

// The two lists of one entry as a 64 x 2 table: row r-1, column l-1 is row r of
// list l. Headings above the columns, row numbers 1..64 beside the rows. The
// model reads the tables directly; aggiorna() tells the view they changed.
class RightsGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The NumberProblem of the cell's number, as an int.
    static constexpr int ProblemRole = Qt::UserRole + 1;

    explicit RightsGridModel(RightsTables &tabelle, QObject *parent = nullptr);

    // The entry shown; -1 shows empty cells.
    void setVoce(int voce);
    int voce() const { return m_voce; }

    void setIntestazioni(const QString &prefisso, const QString &preselezione);
    QString intestazione(int lista) const;

    // Every cell is read again from the tables.
    void aggiorna();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Stores the text as it is; the checks belong to whoever asked for it.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    RightsTables &m_tabelle;
    int m_voce = -1;
    QString m_intestazioni[2];
};
