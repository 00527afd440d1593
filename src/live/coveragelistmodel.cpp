/*
 * Serves a list of coverages to a view as a flat model whose whole content is swapped at once;
 * start times are turned into text at the swap, and later reads only look them up.
 */
#include "live/coveragelistmodel.h"

#include "base/datestyle.h"

namespace quillora {

void CoverageListModel::replaceAll(std::vector<CoverageSession> coverages)
{
    beginResetModel();
    m_coverages = std::move(coverages);
    // Kept parallel to m_coverages: one row number indexes both, so the texts must be rebuilt with
    // every swap, inside the reset.
    m_startedTexts.clear();
    const DateStyle::DateTimeFormat dates(DateStyle::Length::Short, DateStyle::Length::Short);
    for (const CoverageSession &coverage : m_coverages)
        m_startedTexts.push_back(dates.format(coverage.startedAt));
    endResetModel();
}

int CoverageListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent, which is itself a row, has none.
    return parent.isValid() ? 0 : int(m_coverages.size());
}

QVariant CoverageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const size_t row = size_t(index.row());
    const CoverageSession &coverage = m_coverages[row];
    switch (role) {
    case IdRole:
        return coverage.id;
    case NameRole:
        return coverage.name;
    case RunningRole:
        return !coverage.endedAt.has_value();
    case StartedTextRole:
        return m_startedTexts[row];
    default:
        return {};
    }
}

QHash<int, QByteArray> CoverageListModel::roleNames() const
{
    return {{IdRole, "coverageId"}, {NameRole, "name"}, {RunningRole, "running"}, {StartedTextRole, "startedText"}};
}

} // namespace quillora
