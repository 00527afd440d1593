#pragma once

#include "player/playerviewmodel.h"
#include "store/capturedframe.h"
#include "store/note.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <variant>
#include <vector>

namespace quillora {

// One entry of the Notes timeline: a note or a capture of the open video.
struct TimelineItem {
    std::variant<Note, CapturedFrame> record;

    // "note-" or "capture-" and the record's id, so records of the two kinds that
    // share an id stay apart.
    QString id() const;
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
// changes row by row by each entry's identity, so a row's view state (an edit in
// progress) survives a reload.
class TimelineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::PlayerViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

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
    };

    explicit TimelineModel(QObject *parent = nullptr);

    PlayerViewModel *viewModel() const { return m_viewModel.data(); }
    void setViewModel(PlayerViewModel *model);
    int count() const { return int(m_items.size()); }
    const std::vector<TimelineItem> &items() const { return m_items; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void viewModelChanged();
    void countChanged();

private:
    void rebuild();
    // Turns the rows into `wanted` by removing, moving, inserting and changing rows.
    void applyInPlace(std::vector<TimelineItem> wanted);

    QPointer<PlayerViewModel> m_viewModel;
    QList<QMetaObject::Connection> m_connections;
    std::vector<TimelineItem> m_items;
};

} // namespace quillora
