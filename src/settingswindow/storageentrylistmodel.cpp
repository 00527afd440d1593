/*
 * Serves a vector of storage entries to a view as a flat list with two text roles. setEntries
 * swaps the whole vector inside a model reset, so views drop their old rows and read again.
 */
#include "settingswindow/storageentrylistmodel.h"

#include "settingswindow/bytecount.h"

namespace quillora {

void StorageEntryListModel::setEntries(std::vector<StorageEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int StorageEntryListModel::rowCount(const QModelIndex &parent) const
{
    // Only the invisible root has rows; 0 for a valid parent keeps the list flat.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant StorageEntryListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StorageEntry &entry = m_entries.at(size_t(index.row()));
    switch (role) {
    case DisplayNameRole:
        return entry.displayName;
    case SizeTextRole:
        return formatByteCount(entry.size);
    default:
        return {};
    }
}

QHash<int, QByteArray> StorageEntryListModel::roleNames() const
{
    return {{DisplayNameRole, "displayName"}, {SizeTextRole, "sizeText"}};
}

} // namespace quillora
