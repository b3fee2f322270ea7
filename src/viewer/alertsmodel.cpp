/*
 * Shows stored alerts as a table that grows page by page as a view asks for more. load() reads the
 * first page and remembers the connection's name and the filter; fetchMore() goes on with both
 * from the last alert held, so nothing is fetched before load(). Titles, names and masked numbers
 * are made anew in data(), which is why a change of language or masking needs only a dataChanged
 * signal.
 */
#include "viewer/alertsmodel.h"

#include "lang/extratexts.h"
#include "viewer/alertlines.h"
#include "viewer/viewerkeys.h"

#include <QColor>
#include <QFont>
#include <QSqlError>

AlertsModel::AlertsModel(const ExtraTexts &texts, const EntryNameBook &names, QObject *parent)
    : QAbstractTableModel(parent)
    , m_texts(texts)
    , m_names(names)
{
}

bool AlertsModel::load(QSqlDatabase db, const AlertFilter &filter, QString *error)
{
    // Only the name is kept: a stored QSqlDatabase would count as a use of the connection when it
    // is to be removed.
    m_connection = db.connectionName();
    m_filter = filter;
    QSqlError failure;
    const std::optional<QList<StoredAlert>> read
        = CallAlerts::readPage(db, filter, std::nullopt, PageSize, &failure);
    beginResetModel();
    // A failed read empties the table, so alerts of the former filter do not stay under the new
    // one.
    m_alerts = read.value_or(QList<StoredAlert>());
    // A full page means there may be more. When the total is an exact multiple of PageSize, one
    // further read finds nothing and clears the flag.
    m_more = m_alerts.size() == PageSize;
    endResetModel();
    if (!read && error)
        *error = failure.text();
    return read.has_value();
}

bool AlertsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_more;
}

void AlertsModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // false keeps Qt from opening a closed connection again; fetching then simply ends.
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen()) {
        m_more = false;
        return;
    }
    // constLast() needs an alert to be there: m_more is true only after a full page was read.
    const std::optional<QList<StoredAlert>> read = CallAlerts::readPage(
        db, m_filter, CallAlerts::positionOf(m_alerts.constLast()), PageSize);
    // A failed read also ends the fetching until the next load(); the rows already shown stay.
    m_more = read && read->size() == PageSize;
    if (!read || read->isEmpty())
        return;
    // The last row number is inclusive: with 200 alerts held and 50 read, rows 200 to 249 are
    // announced.
    beginInsertRows({}, int(m_alerts.size()), int(m_alerts.size() + read->size() - 1));
    m_alerts += *read;
    endInsertRows();
}

void AlertsModel::setFullNumbers(bool full)
{
    if (full == m_fullNumbers)
        return;
    m_fullNumbers = full;
    // Only the number column depends on the masking, so the other cells need no repaint.
    if (!m_alerts.isEmpty())
        emit dataChanged(index(0, Number), index(rowCount() - 1, Number));
}

void AlertsModel::retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!m_alerts.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

QList<qint64> AlertsModel::openIds(const QList<int> &rows) const
{
    QList<qint64> ids;
    // Rows outside the table and alerts already acknowledged are left out, so the result can be
    // shorter than rows, or empty.
    for (int row : rows)
        if (row >= 0 && row < m_alerts.size() && !m_alerts.at(row).acknowledged())
            ids << m_alerts.at(row).id;
    return ids;
}

qint64 AlertsModel::openCount() const
{
    // Counts among the alerts loaded so far; pages not yet fetched are not in it.
    return std::count_if(
        m_alerts.begin(), m_alerts.end(), [](const StoredAlert &a) { return !a.acknowledged(); });
}

int AlertsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_alerts.size());
}

int AlertsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AlertsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_alerts.size())
        return {};
    const StoredAlert &a = m_alerts.at(index.row());
    // Acknowledged alerts greyed and in italics, told apart at a glance.
    if (role == Qt::ForegroundRole)
        return a.acknowledged() ? QVariant(QColor(Qt::gray)) : QVariant();
    if (role == Qt::FontRole) {
        if (!a.acknowledged())
            return {};
        QFont f;
        f.setItalic(true);
        return f;
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case DateTime:
        return callTimeText(a.calledAt, m_texts.text(ViewerKey::NomeSenzaData));
    case User:
        return a.user;
    case Name:
        return m_names.name(a.device, a.user, a.calledAt);
    case Rule:
        // The cell shows the translated title, the tooltip the rule's text as it is stored.
        return role == Qt::ToolTipRole ? a.rule : alertRuleTitle(a, m_texts);
    case Level:
        return alertLevelName(a.level, m_texts);
    case Number:
        return maskedNumber(a.digits, m_fullNumbers, a.maskDigits, a.hidden);
    case Acknowledged:
        if (!a.acknowledged())
            return QString();
        return QStringLiteral("%1, %2").arg(a.acknowledgedBy,
            a.acknowledgedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    default:
        break;
    }
    return {};
}

QVariant AlertsModel::headerData(int section, Qt::Orientation o, int role) const
{
    // Row captions and the other roles are left to Qt, which numbers the rows from 1.
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    using K = ViewerKey;
    switch (section) {
    case DateTime:
        return m_texts.text(K::ColDataOra);
    case User:
        return m_texts.text(K::ColUtente);
    case Name:
        return m_texts.text(K::ColNome);
    case Rule:
        return m_texts.text(K::ColRegola);
    case Level:
        return m_texts.text(K::ColLivello);
    case Number:
        return m_texts.text(K::ColNumero);
    case Acknowledged:
        return m_texts.text(K::ColConfermato);
    default:
        break;
    }
    return {};
}
