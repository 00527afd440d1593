#pragma once

#include "capture/formulacorrectionservice.h"
#include "player/notes/captureeditstate.h"
#include "player/playerviewmodel.h"
#include "store/capturedframe.h"
#include "store/note.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <variant>
#include <vector>

namespace quillora {

// What tells two timeline entries apart, as `TimelineItem::id()` does, without
// building that text: the kind and the record's id.
struct TimelineKey {
    bool isNote = false;
    QString recordId;
    bool operator==(const TimelineKey &) const = default;
};
size_t qHash(const TimelineKey &key, size_t seed = 0);

// One entry of the Notes timeline: a note or a capture of the open video.
struct TimelineItem {
    std::variant<Note, CapturedFrame> record;

    // "note-" or "capture-" and the record's id, so records of the two kinds that
    // share an id stay apart.
    QString id() const;
    TimelineKey key() const;
    double timestampSeconds() const;
    bool isNote() const { return std::holds_alternative<Note>(record); }
};

// The notes in their order, then the captures in theirs, then a stable sort by
// time: at equal times a note comes before a capture.
std::vector<TimelineItem> buildTimelineItems(const std::vector<Note> &notes, const std::vector<CapturedFrame> &frames);

// A timeline position as both kinds of row show it: "[1:15]"; a time that is not
// finite reads "[0:00]".
QString formatTimelineTimestamp(double seconds);

// A capture's picture as a view may load it: a local-file address of an absolute
// path, else none. Imported rows may hold any text there; none of it may become a
// remote address or a path relative to wherever the view happens to run.
QUrl captureImageUrl(const QString &imagePath);

// The Notes timeline of the player model's open video, for the tab's list. It
// follows the notes and the captures only, never the playback position, and
// changes row by row by each entry's identity, so a row keeps its delegate through
// a reload. Each capture has its edit state here for as long as it is listed: an
// edit, an open sheet or an expanded text outlives both reloads and delegates.
class TimelineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::PlayerViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The capture whose notation sheet is up, or none: the one sheet host of the
    // list presents it, so a delegate scrolled away cannot take it along.
    Q_PROPERTY(quillora::CaptureEditState *sheetState READ sheetState NOTIFY sheetStateChanged)

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        IsNoteRole,
        RecordIdRole,
        TimestampSecondsRole,
        TimeLabelRole,
        // The note's text; empty for a capture.
        BodyRole,
        // The capture's fields; empty for a note.
        ImageUrlRole,
        OcrTextRole,
        AnnotationRole,
        // The capture's CaptureEditState; none for a note.
        EditStateRole,
    };

    explicit TimelineModel(QObject *parent = nullptr);
    ~TimelineModel() override;

    PlayerViewModel *viewModel() const { return m_viewModel.data(); }
    void setViewModel(PlayerViewModel *model);
    int count() const { return int(m_items.size()); }
    const std::vector<TimelineItem> &items() const { return m_items; }
    // The edit state of the listed capture `captureId` (the record's id), or none.
    CaptureEditState *editState(const QString &captureId) const { return m_editStates.value(captureId); }
    CaptureEditState *sheetState() const { return m_sheetState.data(); }

    // Turns the rows into `wanted` by removing, moving, inserting and changing rows,
    // never by a reset. A capture that comes gets an edit state (only while there is
    // a view model, whose store takes the corrections); one that leaves drops it.
    void setItems(std::vector<TimelineItem> wanted);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // One entry's value for a role of the record (not the edit state).
    static QVariant itemData(const TimelineItem &item, int role);
    static QHash<int, QByteArray> roles();

signals:
    void viewModelChanged();
    void countChanged();
    void sheetStateChanged();

private:
    void rebuild();
    void insertRow(int row, const TimelineItem &item, const TimelineKey &key);
    void removeRow(int row);
    void followSheets(CaptureEditState *state);

    QPointer<PlayerViewModel> m_viewModel;
    QList<QMetaObject::Connection> m_connections;
    std::vector<TimelineItem> m_items;
    // Each row's identity, kept beside it for the next reload to compare.
    std::vector<TimelineKey> m_keys;
    // Corrections go to the store the captures come from.
    std::unique_ptr<FormulaCorrectionService> m_corrections;
    QHash<QString, CaptureEditState *> m_editStates;
    QPointer<CaptureEditState> m_sheetState;
};

} // namespace quillora
