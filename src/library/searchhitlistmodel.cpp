/*
 * Serves search hits to a view as a list model: the rows are replaced as a whole, and the view
 * reads each field through a named role.
 */
#include "library/searchhitlistmodel.h"

namespace quillora {
namespace {

enum Role { HitId = Qt::UserRole, SourceTitle, Time, Text, IsLive, Keyword };

} // namespace

void SearchHitListModel::setRows(QList<Row> rows)
{
    // Compared before the move below, which gives up the old rows; the count signal then follows
    // only a real change in size.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

QVariant SearchHitListModel::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid or out-of-range index, so `at()` below stays within the rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case HitId: return row.hitId;
    case SourceTitle: return row.sourceTitle;
    case Time: return row.time;
    case Text: return row.text;
    case IsLive: return row.isLive;
    case Keyword: return row.keyword;
    default: return {};
    }
}

QHash<int, QByteArray> SearchHitListModel::roleNames() const
{
    return {{HitId, "hitId"}, {SourceTitle, "sourceTitle"}, {Time, "time"},
            {Text, "text"},   {IsLive, "isLive"},           {Keyword, "keyword"}};
}

} // namespace quillora
