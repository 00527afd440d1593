/*
 * Merges a video's notes and captures into one list sorted by time and keeps the model's rows in
 * step with it. A change signal from the view model, or a new view model, leads to rebuild, which
 * builds the wanted list from scratch and hands it to applyInPlace. That compares it with the
 * current rows by id and announces just the removals, insertions, moves and changes between the
 * two. The data method then reads the rows from m_items, which applyInPlace alone modifies.
 */
#include "player/timelinemodel.h"

#include "base/timelabel.h"

#include <QDir>
#include <QUrl>

#include <algorithm>

namespace quillora {
namespace {

// Compares the fields the roles are made from, except the id, which the caller has matched
// already. A role that reads a further field needs that field compared here too, or views would
// miss its changes.
bool sameContent(const TimelineItem &a, const TimelineItem &b)
{
    // The kinds must agree first: std::get throws when the variant holds the other one.
    if (a.isNote() != b.isNote())
        return false;
    if (a.isNote()) {
        const auto &x = std::get<Note>(a.record);
        const auto &y = std::get<Note>(b.record);
        return x.timestampSeconds == y.timestampSeconds && x.body == y.body;
    }
    const auto &x = std::get<CapturedFrame>(a.record);
    const auto &y = std::get<CapturedFrame>(b.record);
    return x.timestampSeconds == y.timestampSeconds && x.imagePath == y.imagePath && x.ocrText == y.ocrText
           && x.annotation == y.annotation;
}

} // namespace

QUrl captureImageUrl(const QString &imagePath)
{
    // A relative path such as "pictures/a.png" gives an empty URL, while "/data/x/../a.png" is
    // cleaned to the local file "/data/a.png".
    if (imagePath.isEmpty() || !QDir::isAbsolutePath(imagePath))
        return {};
    return QUrl::fromLocalFile(QDir::cleanPath(imagePath));
}

QString TimelineItem::id() const
{
    if (isNote())
        return QStringLiteral("note-") + std::get<Note>(record).id;
    return QStringLiteral("capture-") + std::get<CapturedFrame>(record).id;
}

double TimelineItem::timestampSeconds() const
{
    return std::visit([](const auto &r) { return r.timestampSeconds; }, record);
}

std::vector<TimelineItem> buildTimelineItems(const std::vector<Note> &notes, const std::vector<CapturedFrame> &frames)
{
    std::vector<TimelineItem> items;
    items.reserve(notes.size() + frames.size());
    for (const Note &note : notes)
        items.push_back({note});
    for (const CapturedFrame &frame : frames)
        items.push_back({frame});
    std::stable_sort(items.begin(), items.end(), [](const TimelineItem &a, const TimelineItem &b) {
        return a.timestampSeconds() < b.timestampSeconds();
    });
    return items;
}

QString formatTimelineTimestamp(double seconds)
{
    return u'[' + QString::fromStdString(timeLabel(seconds)) + u']';
}

TimelineModel::TimelineModel(QObject *parent) : QAbstractListModel(parent) {}

void TimelineModel::setViewModel(PlayerViewModel *model)
{
    if (m_viewModel == model)
        return;
    // Without this the former model's signals would go on triggering rebuilds here.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_viewModel = model;
    if (model) {
        m_connections.append(connect(model, &PlayerViewModel::notesChanged, this, &TimelineModel::rebuild));
        m_connections.append(connect(model, &PlayerViewModel::capturedFramesChanged, this, &TimelineModel::rebuild));
    }
    // Sent before the rebuild, so a directly connected handler still sees the former model's rows.
    emit viewModelChanged();
    rebuild();
}

// With no view model the wanted list is empty, which removes the remaining rows.
void TimelineModel::rebuild()
{
    applyInPlace(m_viewModel ? buildTimelineItems(m_viewModel->notes(), m_viewModel->capturedFrames())
                             : std::vector<TimelineItem>{});
}

// Rows are matched by id, so the ids in a list must be unique. Each begin and end call encloses
// exactly one change to m_items, as views require.
void TimelineModel::applyInPlace(std::vector<TimelineItem> wanted)
{
    const int before = count();
    QSet<QString> wantedIds;
    for (const TimelineItem &item : wanted)
        wantedIds.insert(item.id());

    // Backwards, so that erasing a row does not shift the ones still to be visited.
    for (int row = count() - 1; row >= 0; --row) {
        if (!wantedIds.contains(m_items[size_t(row)].id())) {
            beginRemoveRows({}, row, row);
            m_items.erase(m_items.begin() + row);
            endRemoveRows();
        }
    }

    // Rows above `row` are already in their final place, which is why the search starts at `row`.
    for (int row = 0; row < int(wanted.size()); ++row) {
        const TimelineItem &target = wanted[size_t(row)];
        const QString id = target.id();
        const auto found = std::find_if(m_items.begin() + row, m_items.end(),
                                        [&](const TimelineItem &item) { return item.id() == id; });
        if (found == m_items.end()) {
            beginInsertRows({}, row, row);
            m_items.insert(m_items.begin() + row, target);
            endInsertRows();
            continue;
        }
        const int from = int(found - m_items.begin());
        if (from != row) {
            // An entry can only move up, as `from` is never less than `row`, so the destination is
            // simply `row`; a move down would have to name the row after the target.
            beginMoveRows({}, from, from, {}, row);
            // Shifts the rows between down by one: with `row` 0 and `from` 2, A B C becomes C A B.
            std::rotate(m_items.begin() + row, m_items.begin() + from, m_items.begin() + from + 1);
            endMoveRows();
        }
        if (!sameContent(m_items[size_t(row)], target)) {
            m_items[size_t(row)] = target;
            emit dataChanged(index(row), index(row));
        }
    }

    // Moves and content changes leave the count alone, and so does a removal made up for by an
    // insertion.
    if (count() != before)
        emit countChanged();
}

int TimelineModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant TimelineModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TimelineItem &item = m_items[size_t(index.row())];
    // Exactly one of the two pointers is set, so the cases below may use `frame` once `note` is
    // null.
    const Note *note = std::get_if<Note>(&item.record);
    const CapturedFrame *frame = std::get_if<CapturedFrame>(&item.record);
    switch (role) {
    case ItemIdRole:
        return item.id();
    case IsNoteRole:
        return item.isNote();
    case RecordIdRole:
        return note ? note->id : frame->id;
    case TimestampSecondsRole:
        return item.timestampSeconds();
    case TimeLabelRole:
        return formatTimelineTimestamp(item.timestampSeconds());
    case BodyRole:
        return note ? note->body : QString();
    case ImageUrlRole:
        return frame ? captureImageUrl(frame->imagePath) : QUrl();
    case OcrTextRole:
        // A capture without recognized text and one whose text is empty look the same to the view.
        return frame ? frame->ocrText.value_or(QString()) : QString();
    case AnnotationRole:
        return frame ? frame->annotation.value_or(QString()) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> TimelineModel::roleNames() const
{
    return {
        {ItemIdRole, "itemId"},
        {IsNoteRole, "isNote"},
        {RecordIdRole, "recordId"},
        {TimestampSecondsRole, "timestampSeconds"},
        {TimeLabelRole, "timeLabel"},
        {BodyRole, "body"},
        {ImageUrlRole, "imageUrl"},
        {OcrTextRole, "ocrText"},
        {AnnotationRole, "annotation"},
    };
}

} // namespace quillora
