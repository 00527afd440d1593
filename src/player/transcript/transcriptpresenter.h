#pragma once

#include "player/transcript/filepicker.h"
#include "player/transcript/transcriptsegmentlistmodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quillora {

class PlayerViewModel;

// What the Transcript tab shows of the player model: the segment list with the row
// under the playback position, or which empty state stands in for it; and the tab's
// file choosers. Made by the tab's view on the GUI thread.
class TranscriptPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::PlayerViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QAbstractListModel *segments READ segmentsModel CONSTANT)
    Q_PROPERTY(quillora::TranscriptPresenter::EmptyState emptyState READ emptyState NOTIFY emptyStateChanged)
    // Empty while no segment holds the playback position.
    Q_PROPERTY(QString activeSegmentId READ activeSegmentId NOTIFY activeSegmentIdChanged)

public:
    enum class EmptyState {
        None,            // there are segments: the list shows
        LocalFile,       // a local file, or nothing open: a hint and the subtitle import
        YouTubeHint,     // a video-service video before any caption fetch failed
        CaptionFallback, // its public captions could not be fetched: the other ways
    };
    Q_ENUM(EmptyState)

    explicit TranscriptPresenter(QObject *parent = nullptr);

    PlayerViewModel *viewModel() const { return m_viewModel.data(); }
    void setViewModel(PlayerViewModel *viewModel);
    EmptyState emptyState() const;
    // The first segment, in list order, that holds the playback position.
    QString activeSegmentId() const { return m_activeSegmentId; }
    void setFilePicker(std::unique_ptr<FilePicker> picker) { m_filePicker = std::move(picker); }

    Q_INVOKABLE void seekToRow(int row);
    // The subtitle file to import as the open video's transcript.
    Q_INVOKABLE void chooseSubtitleFile();
    // The downloaded copy of a video-service video, opened as a local file in its place.
    Q_INVOKABLE void chooseDownloadedVideo();

    static QStringList subtitleNameFilters();
    static QStringList mediaNameFilters();

Q_SIGNALS:
    void viewModelChanged();
    void emptyStateChanged();
    void activeSegmentIdChanged();
    // The active segment moved to another row while the list was showing: centre it.
    void scrollToRowRequested(int row);

private:
    QAbstractListModel *segmentsModel() { return &m_segments; }
    void reloadSegments();
    void followTime();
    // `mayScroll` is false when the list first appears.
    void updateActiveSegment(bool mayScroll);

    QPointer<PlayerViewModel> m_viewModel;
    TranscriptSegmentListModel m_segments;
    QString m_activeSegmentId;
    std::unique_ptr<FilePicker> m_filePicker = std::make_unique<DialogFilePicker>();
};

} // namespace quillora
