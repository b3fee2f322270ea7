/*
 * Shows the two number lists of one rights entry to a Qt view without caching them: data() reads
 * the tables at each call and setData() writes straight to them, with m_voce picking the entry.
 * Code that changes the tables by another way has to call aggiorna() for the view to follow.
 */
#include "rightsgridmodel.h"

#include "dialsymbols.h"
#include "rightstables.h"

// Only a reference is kept, so the tables must outlive the model.
RightsGridModel::RightsGridModel(RightsTables &tabelle, QObject *parent)
    : QAbstractTableModel(parent)
    , m_tabelle(tabelle)
{
}

void RightsGridModel::setVoce(int voce)
{
    m_voce = voce;
    aggiorna();
}

void RightsGridModel::setIntestazioni(const QString &prefisso, const QString &preselezione)
{
    m_intestazioni[0] = prefisso;
    m_intestazioni[1] = preselezione;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 1);
}

QString RightsGridModel::intestazione(int lista) const
{
    return lista >= 1 && lista <= 2 ? m_intestazioni[lista - 1] : QString();
}

void RightsGridModel::aggiorna()
{
    // dataChanged rather than a reset, so the view keeps its current cell.
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int RightsGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RightsTables::NumRighe;
}

int RightsGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RightsGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    // Cells count from 0 and the tables from 1: row 4, column 1 is row 5 of list 2.
    const QString numero = m_tabelle.DirittiUtente(m_voce, index.column() + 1, index.row() + 1);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return numero;
    case ProblemRole:
        return int(checkNumber(numero));
    default:
        return QVariant();
    }
}

QVariant RightsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < 2 ? QVariant(m_intestazioni[section]) : QVariant();
    return section + 1;
}

Qt::ItemFlags RightsGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without ItemIsEditable the view opens no editor of its own; changes come through direct
    // calls of setData().
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool RightsGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // With no entry chosen there is nowhere to store the text.
    if (role != Qt::EditRole || m_voce < 0 || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    m_tabelle.setDirittiUtente(m_voce, index.column() + 1, index.row() + 1, value.toString());
    Q_EMIT dataChanged(index, index);
    return true;
}
