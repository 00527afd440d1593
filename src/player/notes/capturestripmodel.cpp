/*
 * Mirrors another model's captures as rows and marks those that belong to the playback position. A
 * change in the source list runs reload, which copies the records and rebuilds the marks inside a
 * model reset. A change of time runs updateCurrentMarks, which keeps the rows and reports just the
 * marks that flipped. The captures and the marks are parallel lists, so they must change together.
 */
#include "player/notes/capturestripmodel.h"

#include "base/timelabel.h"

#include <QUrl>

namespace quillora {
namespace {

QString timeText(double seconds)
{
    return QString::fromStdString(timeLabel(seconds));
}

} // namespace

CaptureStripModel::CaptureStripModel(QObject *parent) : QAbstractListModel(parent) {}

void CaptureStripModel::setFrames(QAbstractListModel *frames)
{
    if (m_frames == frames)
        return;
    // Without this the former list would go on triggering reloads here.
    if (m_frames)
        disconnect(m_frames, nullptr, this, nullptr);
    m_frames = frames;
    if (m_frames) {
        // The player model replaces its whole list at each load.
        connect(m_frames, &QAbstractItemModel::modelReset, this, &CaptureStripModel::reload);
        connect(m_frames, &QAbstractItemModel::rowsInserted, this, &CaptureStripModel::reload);
        connect(m_frames, &QAbstractItemModel::rowsRemoved, this, &CaptureStripModel::reload);
        connect(m_frames, &QAbstractItemModel::dataChanged, this, &CaptureStripModel::reload);
    }
    // Reloads before the signal, so a listener to framesChanged already finds the new rows.
    reload();
    Q_EMIT framesChanged();
}

void CaptureStripModel::setCurrentTime(double seconds)
{
    if (m_currentTime == seconds)
        return;
    m_currentTime = seconds;
    Q_EMIT currentTimeChanged();
    updateCurrentMarks();
}

QString CaptureStripModel::headerText() const
{
    return QStringLiteral("Captures (%1)").arg(count());
}

QStringList CaptureStripModel::captureIds() const
{
    QStringList ids;
    for (const CapturedFrame &capture : m_captures)
        ids.append(capture.id);
    return ids;
}

std::vector<bool> CaptureStripModel::currentMarks(const std::vector<CapturedFrame> &captures, double seconds)
{
    std::vector<bool> marks(captures.size(), false);
    for (size_t i = 0; i < captures.size(); ++i) {
        const double at = captures[i].timestampSeconds;
        // Written as a negated comparison so that a NaN on either side leaves the capture
        // unmarked.
        if (!(seconds >= at))
            continue;
        // Stays true when no later capture exists, so the last one remains current to the end of
        // the video.
        bool beforeNext = true;
        for (const CapturedFrame &other : captures) {
            // Strictly later, so captures at the same time do not end each other. With captures at
            // 10, 10 and 20, second 15 marks both at 10, and second 20 marks only the last. The
            // search stops at the first later entry in list order, which is the nearest one when
            // the list ascends by time.
            if (other.timestampSeconds > at) {
                beforeNext = seconds < other.timestampSeconds;
                break;
            }
        }
        marks[i] = beforeNext;
    }
    return marks;
}

void CaptureStripModel::reload()
{
    const int before = count();
    beginResetModel();
    // Only the player model's own list is read; any other model shows as empty.
    const auto *records = dynamic_cast<const RecordListModel<CapturedFrame> *>(m_frames.data());
    m_captures = records ? records->records() : std::vector<CapturedFrame>{};
    // Rebuilt within the reset, because data() and updateCurrentMarks() index m_current by capture
    // row and need equal sizes.
    m_current = currentMarks(m_captures, m_currentTime);
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

void CaptureStripModel::updateCurrentMarks()
{
    const std::vector<bool> marks = currentMarks(m_captures, m_currentTime);
    for (size_t i = 0; i < marks.size(); ++i) {
        // Playback moves the time often; while it stays within one capture, no row is reported.
        if (marks[i] == m_current[i])
            continue;
        // Stored before the signal, since a view may call data() while handling it.
        m_current[i] = marks[i];
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed, {IsCurrentRole});
    }
}

int CaptureStripModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant CaptureStripModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid or out-of-range indexes before the row is used unchecked below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CapturedFrame &capture = m_captures[size_t(index.row())];
    switch (role) {
    case CaptureIdRole:
        return capture.id;
    case TimestampSecondsRole:
        return capture.timestampSeconds;
    case TimeLabelRole:
        return timeText(capture.timestampSeconds);
    case SeekTextRole:
        return QStringLiteral("Seek to ") + timeText(capture.timestampSeconds);
    case ImageUrlRole:
        // Always a file URL of the absolute path: a raw string would be read as a
        // URL relative to the view's own file.
        return QUrl::fromLocalFile(capture.imagePath);
    case IsCurrentRole:
        return bool(m_current[size_t(index.row())]);
    case IsAnnotatedRole:
        // An annotation that is present but empty still counts.
        return capture.annotation.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> CaptureStripModel::roleNames() const
{
    return {
        {CaptureIdRole, "captureId"},     {TimestampSecondsRole, "timestampSeconds"},
        {TimeLabelRole, "timeLabel"},     {SeekTextRole, "seekText"},
        {ImageUrlRole, "imageUrl"},       {IsCurrentRole, "isCurrent"},
        {IsAnnotatedRole, "isAnnotated"},
    };
}

} // namespace quillora
