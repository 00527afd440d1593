/*
 * Holds the transcript rows and, beside them, one highlight flag per row. setSegments() replaces
 * both inside a model reset, while setCurrentTime() compares each row's new state with its flag
 * and announces only the differences. Both use segmentContains(), so a reload and a time change
 * agree on what is active.
 */
#include "player/transcript/transcriptsegmentlistmodel.h"

#include "player/timetext.h"

namespace quillora {

QString formatTranscriptTime(double seconds) { return TimeText::label(seconds); }

bool segmentContains(const TranscriptSegment &segment, double seconds)
{
    // The open end keeps adjoining segments apart: with 0 to 5 and 5 to 10, the time 5 belongs to
    // the second alone.
    return segment.startSeconds <= seconds && seconds < segment.endSeconds;
}

void TranscriptSegmentListModel::setSegments(std::vector<TranscriptSegment> segments, double currentSeconds)
{
    beginResetModel();
    m_segments = std::move(segments);
    // The flags share the segments' row index, so both must have the same size before the reset
    // ends and views read again.
    m_active.assign(m_segments.size(), false);
    for (size_t row = 0; row < m_segments.size(); ++row)
        m_active[row] = segmentContains(m_segments[row], currentSeconds);
    endResetModel();
}

void TranscriptSegmentListModel::setCurrentTime(double seconds)
{
    for (size_t row = 0; row < m_segments.size(); ++row) {
        const bool active = segmentContains(m_segments[row], seconds);
        // When the time goes from 4.9 to 5 in the segments 0 to 5 and 5 to 10, these two rows are
        // announced and the rest stay silent.
        if (m_active[row] == active)
            continue;
        m_active[row] = active;
        const QModelIndex changed = index(int(row));
        Q_EMIT dataChanged(changed, changed, {IsActiveRole});
    }
}

int TranscriptSegmentListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_segments.size());
}

QVariant TranscriptSegmentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_segments.size()))
        return {};
    const TranscriptSegment &segment = m_segments[size_t(index.row())];
    switch (role) {
    case SegmentIdRole:
        return segment.id;
    case StartSecondsRole:
        return segment.startSeconds;
    case TextRole:
        return segment.text;
    case TimeLabelRole:
        return formatTranscriptTime(segment.startSeconds);
    case IsActiveRole:
        return bool(m_active[size_t(index.row())]);
    default:
        return {};
    }
}

QHash<int, QByteArray> TranscriptSegmentListModel::roleNames() const
{
    return {{SegmentIdRole, "segmentId"},
            {StartSecondsRole, "startSeconds"},
            {TextRole, "text"},
            {TimeLabelRole, "timeLabel"},
            {IsActiveRole, "isActive"}};
}

} // namespace quillora
