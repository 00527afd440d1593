/*
 * Merges the open video's notes and captures into one list by time and keeps a QML list model in
 * step with it. Each change signal from the view model leads to rebuild, which makes the full
 * wanted list and hands it to setItems; that turns the difference into row removals, moves,
 * insertions and updates. Items and keys are parallel vectors, while edit states are held by
 * capture id, created in insertRow and released in removeRow. A state's sheet signals feed
 * followSheets, which picks the one state whose sheet is presented.
 */
#include "player/notes/timelinemodel.h"

#include "base/timelabel.h"
#include "capture/subjectmanager.h"

#include <QDir>
#include <QQmlEngine>
#include <QUrl>

#include <algorithm>

namespace quillora {
namespace {

// Compares two entries already matched by key, so ids are left out. A change in a field not
// compared here does not update the row. The kinds are checked first because std::get throws on
// the wrong alternative.
bool sameContent(const TimelineItem &a, const TimelineItem &b)
{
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
    if (imagePath.isEmpty() || !QDir::isAbsolutePath(imagePath))
        return {};
    // cleanPath resolves "." and ".." parts, so "/a/../b.png" becomes "/b.png".
    return QUrl::fromLocalFile(QDir::cleanPath(imagePath));
}

QString TimelineItem::id() const
{
    if (isNote())
        return QStringLiteral("note-") + std::get<Note>(record).id;
    return QStringLiteral("capture-") + std::get<CapturedFrame>(record).id;
}

TimelineKey TimelineItem::key() const
{
    return std::visit([this](const auto &r) { return TimelineKey{isNote(), r.id}; }, record);
}

// Must use the same fields as TimelineKey's equality, or equal keys could miss each other in a
// set.
size_t qHash(const TimelineKey &key, size_t seed) { return qHashMulti(seed, key.isNote, key.recordId); }

double TimelineItem::timestampSeconds() const
{
    return std::visit([](const auto &r) { return r.timestampSeconds; }, record);
}

std::vector<TimelineItem> buildTimelineItems(const std::vector<Note> &notes, const std::vector<CapturedFrame> &frames)
{
    std::vector<TimelineItem> items;
    items.reserve(notes.size() + frames.size());
    // Notes go in first: the stable sort keeps this order at equal times.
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

// Deleted here because the parent's own child cleanup runs only after members such as
// m_corrections, which the states were given, are gone.
TimelineModel::~TimelineModel() { qDeleteAll(m_editStates); }

void TimelineModel::setViewModel(PlayerViewModel *model)
{
    if (m_viewModel == model)
        return;
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // The edit states use the old model's store: none of them may outlive it.
    setItems({});
    // Set only once the rows are empty; m_corrections must be in place before rebuild, because
    // insertRow makes edit states only when it exists.
    m_viewModel = model;
    m_corrections = model ? std::make_unique<FormulaCorrectionService>(model->database()) : nullptr;
    if (model) {
        // Both signals lead to the same rebuild, which reads both lists afresh.
        m_connections.append(connect(model, &PlayerViewModel::notesChanged, this, &TimelineModel::rebuild));
        m_connections.append(connect(model, &PlayerViewModel::capturedFramesChanged, this, &TimelineModel::rebuild));
    }
    emit viewModelChanged();
    rebuild();
}

void TimelineModel::rebuild()
{
    setItems(m_viewModel ? buildTimelineItems(m_viewModel->notes(), m_viewModel->capturedFrames())
                         : std::vector<TimelineItem>{});
}

// Rows A B C with C A D wanted: B is removed, C moves to the front, A already fits, and D is
// inserted at the end. Keys in `wanted` should be distinct, since one capture id holds one edit
// state.
void TimelineModel::setItems(std::vector<TimelineItem> wanted)
{
    const int before = count();
    std::vector<TimelineKey> wantedKeys;
    wantedKeys.reserve(wanted.size());
    QSet<TimelineKey> wantedSet;
    wantedSet.reserve(qsizetype(wanted.size()));
    for (const TimelineItem &item : wanted) {
        wantedKeys.push_back(item.key());
        wantedSet.insert(wantedKeys.back());
    }

    // Goes from the end so that a removal does not shift rows still to be checked.
    for (int row = count() - 1; row >= 0; --row) {
        if (!wantedSet.contains(m_keys[size_t(row)]))
            removeRow(row);
    }

    // What is left is in `wanted`; walk it, taking each row from where it stands.
    for (int row = 0; row < int(wanted.size()); ++row) {
        const TimelineItem &target = wanted[size_t(row)];
        const TimelineKey &key = wantedKeys[size_t(row)];
        if (row >= count() || m_keys[size_t(row)] != key) {
            // Rows before `row` are already in place, so the search starts here.
            const auto found = std::find(m_keys.begin() + row, m_keys.end(), key);
            if (found == m_keys.end()) {
                insertRow(row, target, key);
                continue;
            }
            const int from = int(found - m_keys.begin());
            // The key at `row` differs, so `from` is greater than `row`; Qt refuses a move of a
            // row onto itself.
            beginMoveRows({}, from, from, {}, row);
            // Moves one entry up and shifts those between down by one: with row 1 and from 3, A B
            // C D becomes A D B C. The keys get the same rotation to stay parallel.
            std::rotate(m_items.begin() + row, m_items.begin() + from, m_items.begin() + from + 1);
            std::rotate(m_keys.begin() + row, m_keys.begin() + from, m_keys.begin() + from + 1);
            endMoveRows();
        }
        if (!sameContent(m_items[size_t(row)], target)) {
            m_items[size_t(row)] = target;
            const auto *frame = std::get_if<CapturedFrame>(&target.record);
            // The state gets the new frame before dataChanged, so a delegate reacting to the
            // signal finds both up to date.
            if (CaptureEditState *state = frame ? editState(frame->id) : nullptr)
                state->setFrame(*frame);
            emit dataChanged(index(row), index(row));
        }
    }

    if (count() != before)
        emit countChanged();
}

void TimelineModel::insertRow(int row, const TimelineItem &item, const TimelineKey &key)
{
    beginInsertRows({}, row, row);
    m_items.insert(m_items.begin() + row, item);
    m_keys.insert(m_keys.begin() + row, key);
    const auto *frame = std::get_if<CapturedFrame>(&item.record);
    if (frame && m_corrections) {
        // Copied for the lambda below, which lives on after `item` may be gone.
        const QString captureId = frame->id;
        auto *state = new CaptureEditState(
            *frame, *m_corrections, SubjectManager::shared(),
            [this, captureId](const std::optional<QString> &annotation, const std::optional<QString> &ocrText) {
                if (m_viewModel)
                    m_viewModel->updateCaptureText(captureId, annotation, ocrText);
            },
            this);
        // Keeps the QML engine from garbage-collecting the state, whose lifetime this model
        // decides.
        QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
        connect(state, &CaptureEditState::sheetsChanged, this, [this, state] { followSheets(state); });
        // Stored before endInsertRows, so a delegate created then can already read its edit state.
        m_editStates.insert(captureId, state);
    }
    endInsertRows();
}

void TimelineModel::removeRow(int row)
{
    CaptureEditState *state = nullptr;
    // Taken out of the hash first, so editState() no longer finds it while its sheet closes.
    if (const auto *frame = std::get_if<CapturedFrame>(&m_items[size_t(row)].record))
        state = m_editStates.take(frame->id);
    // Its sheet closes before its row goes.
    if (state)
        state->drop();
    beginRemoveRows({}, row, row);
    m_items.erase(m_items.begin() + row);
    m_keys.erase(m_keys.begin() + row);
    endRemoveRows();
    // Deferred to the event loop, so delegates or handlers still running in this call do not hold
    // a deleted object.
    if (state)
        state->deleteLater();
}

void TimelineModel::followSheets(CaptureEditState *state)
{
    // A newly opened sheet takes over from another; a closing one clears the host only if it is
    // the one presented.
    if (state->hasOpenSheet() && m_sheetState != state) {
        m_sheetState = state;
        emit sheetStateChanged();
    } else if (!state->hasOpenSheet() && m_sheetState == state) {
        m_sheetState = nullptr;
        emit sheetStateChanged();
    }
}

int TimelineModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant TimelineModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TimelineItem &item = m_items[size_t(index.row())];
    if (role == EditStateRole) {
        const auto *frame = std::get_if<CapturedFrame>(&item.record);
        // A note row yields a null state pointer rather than an invalid variant.
        return QVariant::fromValue(frame ? editState(frame->id) : nullptr);
    }
    return itemData(item, role);
}

QVariant TimelineModel::itemData(const TimelineItem &item, int role)
{
    const Note *note = std::get_if<Note>(&item.record);
    const CapturedFrame *frame = std::get_if<CapturedFrame>(&item.record);
    switch (role) {
    case ItemIdRole:
        return item.id();
    case IsNoteRole:
        return item.isNote();
    case RecordIdRole:
        // The record holds one of two kinds, so `frame` is set whenever `note` is null.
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
        // A missing text and an empty one look the same to the view.
        return frame ? frame->ocrText.value_or(QString()) : QString();
    case AnnotationRole:
        return frame ? frame->annotation.value_or(QString()) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> TimelineModel::roleNames() const { return roles(); }

QHash<int, QByteArray> TimelineModel::roles()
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
        {EditStateRole, "editState"},
    };
}

} // namespace quillora
