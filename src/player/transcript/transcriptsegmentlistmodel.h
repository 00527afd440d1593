#pragma once

#include "store/transcriptsegment.h"

#include <QAbstractListModel>

#include <vector>

namespace quillora {

// The rows of the transcript list. The playback position moves four times a second,
// so a new time announces only the rows whose highlight flips; a long transcript is
// never rebound as a whole for it.
class TranscriptSegmentListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        SegmentIdRole = Qt::UserRole + 1,
        StartSecondsRole,
        TextRole,
        TimeLabelRole, // the start as "m:ss" or "h:mm:ss"
        IsActiveRole,  // start <= time < end; several overlapping rows can be active at once
    };

    using QAbstractListModel::QAbstractListModel;

    void setSegments(std::vector<TranscriptSegment> segments, double currentSeconds);
    void setCurrentTime(double seconds);
    const std::vector<TranscriptSegment> &segments() const { return m_segments; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<TranscriptSegment> m_segments;
    std::vector<bool> m_active;
};

// A transcript row's time label: the page's shared "m:ss" / "h:mm:ss" form.
QString formatTranscriptTime(double seconds);

// Whether `seconds` lies in the segment: its start included, its end not. False for
// a time that is not a number.
bool segmentContains(const TranscriptSegment &segment, double seconds);

} // namespace quillora
