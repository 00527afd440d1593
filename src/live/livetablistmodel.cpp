/*
 * Presents a list of tab pointers to Qt views as rows, wrapping each change in the model's begin
 * and end calls so that attached views stay in step. It never deletes a tab, and data()
 * dereferences the stored pointer, so a tab must be removed here before it is destroyed.
 */
#include "live/livetablistmodel.h"

#include "live/livetab.h"

#include <algorithm>

namespace quillora {

void LiveTabListModel::append(LiveTab *tab)
{
    const int row = int(m_tabs.size());
    beginInsertRows({}, row, row);
    m_tabs.push_back(tab);
    endInsertRows();
}

void LiveTabListModel::remove(LiveTab *tab)
{
    const auto found = std::find(m_tabs.begin(), m_tabs.end(), tab);
    // A tab that is not listed changes nothing and notifies nobody.
    if (found == m_tabs.end())
        return;
    const int row = int(found - m_tabs.begin());
    beginRemoveRows({}, row, row);
    m_tabs.erase(found);
    endRemoveRows();
}

int LiveTabListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_tabs.size());
}

QVariant LiveTabListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    LiveTab *tab = m_tabs[size_t(index.row())];
    switch (role) {
    case TabRole:
        return QVariant::fromValue(tab);
    case SessionIdRole:
        return tab->sessionId();
    default:
        return {};
    }
}

QHash<int, QByteArray> LiveTabListModel::roleNames() const
{
    return {{TabRole, "tab"}, {SessionIdRole, "sessionId"}};
}

} // namespace quillora
