/*
 * Serves the fixed list from allPlaylistSortOptions() to QML as a flat model, with row number as
 * position in that list and nothing stored here.
 */
#include "library/sortoptionlistmodel.h"

#include "library/playlistsortoption.h"

namespace quillora {

int SortOptionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(allPlaylistSortOptions().size());
}

QVariant SortOptionListModel::data(const QModelIndex &index, int role) const
{
    // Rejects a row outside rowCount() or an index with a parent, so the array access below stays
    // in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PlaylistSortOption option = allPlaylistSortOptions()[size_t(index.row())];
    switch (role) {
    case RawValueRole: return playlistSortRawValue(option);
    case LabelRole: return playlistSortLabel(option);
    case SymbolRole: return playlistSortSymbol(option);
    default: return {};
    }
}

QHash<int, QByteArray> SortOptionListModel::roleNames() const
{
    return {{RawValueRole, "rawValue"}, {LabelRole, "label"}, {SymbolRole, "symbol"}};
}

} // namespace quillora
