/*
 * Keeps one read stretch of the access log in memory and serves it to Qt views. reload() replaces
 * the lines within a model reset; data() and headerData() then answer from those lines and from
 * m_texts, so a change of language needs retranslate() but no new read.
 */
#include "viewer/accesslogmodel.h"

#include "archive/callarchive.h"
#include "viewer/viewerkeys.h"

// texts is kept by reference and must outlive the model.
AccessLogModel::AccessLogModel(const ExtraTexts &texts, QObject *parent)
    : QAbstractTableModel(parent)
    , m_texts(texts)
{
}

bool AccessLogModel::reload(
    CallArchive &archive, const std::optional<QDate> &first, const std::optional<QDate> &last)
{
    // The reset spans the read, so views do not ask for rows while the lines are being exchanged.
    // It is ended on failure too.
    beginResetModel();
    m_lines.clear();
    m_error.clear();
    const std::optional<QDateTime> from
        = first ? std::optional<QDateTime>(QDateTime(*first, QTime(0, 0))) : std::nullopt;
    // The last day counts up to its final second: first and last both on 3 May give 00:00:00 to
    // 23:59:59 of that day, local time.
    const std::optional<QDateTime> to
        = last ? std::optional<QDateTime>(QDateTime(*last, QTime(23, 59, 59))) : std::nullopt;
    const std::optional<QList<AccessEntry>> read = AccessLog::read(archive, from, to);
    if (read)
        m_lines = *read;
    else
        m_error = archive.lastError().message;
    endResetModel();
    return read.has_value();
}

void AccessLogModel::retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // An empty table has no last row: index() would be asked for row -1.
    if (!m_lines.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_lines.size()) - 1, ColumnCount - 1));
}

int AccessLogModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children, so a valid parent gets 0 rows.
    return parent.isValid() ? 0 : int(m_lines.size());
}

int AccessLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AccessLogModel::data(const QModelIndex &index, int role) const
{
    // The tooltip repeats the cell's text, which helps where a column is too narrow.
    if (!index.isValid() || index.row() >= m_lines.size()
        || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const AccessEntry &e = m_lines.at(index.row());
    switch (index.column()) {
    case Time:
        return e.at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Login:
        return e.user;
    case Computer:
        return e.host;
    case Program:
        return AccessText::program(e, m_texts);
    case Action:
        return AccessText::action(e, m_texts);
    case Details:
        return AccessText::details(e, m_texts);
    default:
        return {};
    }
}

QVariant AccessLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    using K = ViewerKey;
    switch (section) {
    case Time:
        return m_texts.text(K::ColOraAccesso);
    case Login:
        return m_texts.text(K::ColUtenteSistema);
    case Computer:
        return m_texts.text(K::ColComputer);
    case Program:
        return m_texts.text(K::ColProgramma);
    case Action:
        return m_texts.text(K::ColAzione);
    case Details:
        return m_texts.text(K::ColDettagli);
    default:
        return {};
    }
}
