/*
 * Serves a checkable list of videos to a view, keeping the rows and, apart from them, a set of the
 * checked ids. Because the set holds ids and not row numbers, rows with the same id are checked
 * and unchecked together. Changes to the set are announced through dataChanged for the rows
 * concerned and selectionChanged for the properties.
 */
#include "export/videochecklist.h"

namespace quillora {

void VideoChecklist::setRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // distinctIds reads m_rows, so the new rows must be in place first. The two signals wait until
    // the reset has ended, so that bindings read the finished list.
    m_selected = distinctIds();
    endResetModel();
    emit countChanged();
    emit selectionChanged();
}

int VideoChecklist::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : count();
}

QVariant VideoChecklist::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case IdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case SymbolRole:
        return row.symbol;
    case DetailsRole:
        return row.details;
    case CheckedRole:
        return m_selected.contains(row.id);
    }
    return {};
}

QHash<int, QByteArray> VideoChecklist::roleNames() const
{
    return {{IdRole, "videoId"}, {TitleRole, "title"}, {SymbolRole, "symbol"}, {DetailsRole, "details"},
            {CheckedRole, "checked"}};
}

void VideoChecklist::setAllSelected(bool all)
{
    m_selected = all ? distinctIds() : QSet<QString>();
    // With no rows there is no first or last index to announce.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(count() - 1), {CheckedRole});
    emit selectionChanged();
}

void VideoChecklist::setChecked(int row, bool checked)
{
    if (row < 0 || row >= count())
        return;
    const QString &id = m_rows[size_t(row)].id;
    // Setting the state a row already has sends no signals, so a view that writes back what it was
    // told causes no loop.
    if (m_selected.contains(id) == checked)
        return;
    if (checked)
        m_selected.insert(id);
    else
        m_selected.remove(id);
    // Every row of that video follows, as one id stands for them all.
    for (int i = 0; i < count(); ++i) {
        if (m_rows[size_t(i)].id == id)
            emit dataChanged(index(i), index(i), {CheckedRole});
    }
    emit selectionChanged();
}

QStringList VideoChecklist::selectedIds() const
{
    QStringList ids;
    // The set has no order of its own, so the rows are walked to get the ids in the list's order.
    for (const Row &row : m_rows) {
        if (m_selected.contains(row.id) && !ids.contains(row.id))
            ids.append(row.id);
    }
    return ids;
}

QSet<QString> VideoChecklist::distinctIds() const
{
    QSet<QString> ids;
    for (const Row &row : m_rows)
        ids.insert(row.id);
    return ids;
}

} // namespace quillora
