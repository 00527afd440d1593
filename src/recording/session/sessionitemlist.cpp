/*
 * Presents a session's items to views as a flat list: a row is a position in the stored list and a
 * role picks one field of the item there. Items are added only at the end or dropped all together,
 * so a row keeps its item until the list is cleared. Both changes announce the new count last,
 * when it can already be read.
 */
#include "recording/session/sessionitemlist.h"

#include "recording/session/sessiontime.h"

namespace quillora {

// A valid parent is itself an item, and items have no children.
int SessionItemList::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant SessionItemList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SessionItem &item = m_items[index.row()];
    switch (role) {
    case IdRole:
        return item.id.toString(QUuid::WithoutBraces);
    case TimeRole:
        return item.time;
    case TimeTextRole:
        return formatSessionTime(item.time);
    case KindRole:
        return SessionItem::kindName(item.kind);
    case TextRole:
        return item.text;
    case ImageRole:
        return item.image;
    default:
        return {};
    }
}

QHash<int, QByteArray> SessionItemList::roleNames() const
{
    return {{IdRole, "itemId"}, {TimeRole, "time"}, {TimeTextRole, "timeText"},
            {KindRole, "kind"}, {TextRole, "text"}, {ImageRole, "image"}};
}

void SessionItemList::append(SessionItem item)
{
    const int row = count();
    beginInsertRows({}, row, row);
    m_items.append(std::move(item));
    endInsertRows();
    emit countChanged();
}

void SessionItemList::clear()
{
    if (m_items.isEmpty())
        return;
    beginResetModel();
    m_items.clear();
    endResetModel();
    emit countChanged();
}

} // namespace quillora
