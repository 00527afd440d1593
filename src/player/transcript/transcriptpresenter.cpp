/*
 * Keeps a segment list and its active row in step with the player model. A changed transcript
 * replaces the rows, a changed time only updates highlights, and both paths end in
 * updateActiveSegment(), which announces the active segment and may ask for a scroll. The empty
 * state is worked out on request from the row count and the video source. The file choosers hand a
 * picked URL back to the model, whose signals then bring any change here.
 */
#include "player/transcript/transcriptpresenter.h"

#include "player/playerviewmodel.h"

namespace quillora {
namespace {

// Both letter cases: the desktop's file dialogs match patterns case-sensitively.
QString patternsFor(std::initializer_list<const char *> extensions)
{
    // For example, {"srt", "vtt"} gives "*.srt *.SRT *.vtt *.VTT", the space-separated form a name
    // filter takes between its brackets.
    QStringList patterns;
    for (const char *extension : extensions) {
        patterns << QStringLiteral("*.") + QLatin1String(extension);
        patterns << QStringLiteral("*.") + QString::fromLatin1(extension).toUpper();
    }
    return patterns.join(QLatin1Char(' '));
}

} // namespace

TranscriptPresenter::TranscriptPresenter(QObject *parent) : QObject(parent), m_segments(this) {}

void TranscriptPresenter::setViewModel(PlayerViewModel *viewModel)
{
    if (m_viewModel == viewModel)
        return;
    // Otherwise the replaced model would go on reloading and moving this list.
    if (m_viewModel)
        m_viewModel->disconnect(this);
    m_viewModel = viewModel;
    if (viewModel) {
        connect(viewModel, &PlayerViewModel::transcriptChanged, this, &TranscriptPresenter::reloadSegments);
        connect(viewModel, &PlayerViewModel::currentTimeChanged, this, &TranscriptPresenter::followTime);
        connect(viewModel, &PlayerViewModel::videoSourceChanged, this, &TranscriptPresenter::emptyStateChanged);
        connect(viewModel, &PlayerViewModel::youtubeAutoFetchFailedChanged, this,
                &TranscriptPresenter::emptyStateChanged);
    }
    // The signals tell only of later changes, so what the new model already holds is loaded here;
    // with no model this empties the list.
    reloadSegments();
    Q_EMIT viewModelChanged();
}

TranscriptPresenter::EmptyState TranscriptPresenter::emptyState() const
{
    if (m_segments.rowCount() > 0)
        return EmptyState::None;
    if (!m_viewModel || !m_viewModel->videoSource().isYouTube())
        return EmptyState::LocalFile;
    return m_viewModel->youtubeAutoFetchFailed() ? EmptyState::CaptionFallback : EmptyState::YouTubeHint;
}

void TranscriptPresenter::reloadSegments()
{
    // Must be read before setSegments() replaces the rows, as it tells a list that first appears
    // from one that is refreshed: going from 0 to 40 rows never scrolls, going from 40 to 42 may.
    const bool wasShowing = m_segments.rowCount() > 0;
    const double now = m_viewModel ? m_viewModel->currentTime() : 0.0;
    m_segments.setSegments(m_viewModel ? m_viewModel->transcript() : std::vector<TranscriptSegment>{}, now);
    Q_EMIT emptyStateChanged();
    updateActiveSegment(wasShowing && m_segments.rowCount() > 0);
}

void TranscriptPresenter::followTime()
{
    // Runs only on a signal of the current model, so the pointer needs no check.
    m_segments.setCurrentTime(m_viewModel->currentTime());
    updateActiveSegment(true);
}

void TranscriptPresenter::updateActiveSegment(bool mayScroll)
{
    const double now = m_viewModel ? m_viewModel->currentTime() : 0.0;
    const std::vector<TranscriptSegment> &segments = m_segments.segments();
    int activeRow = -1;
    // The list may be unsorted or overlap, so it is scanned from the top and the first match wins:
    // with segments 0 to 5 and 4 to 9, a time of 4.5 picks row 0 and a time of 5 picks row 1.
    for (size_t row = 0; row < segments.size(); ++row) {
        if (segmentContains(segments[row], now)) {
            activeRow = int(row);
            break;
        }
    }
    const QString activeId = activeRow >= 0 ? segments[size_t(activeRow)].id : QString();
    // Ids are compared, not rows: a reload that keeps the same segment active neither signals nor
    // scrolls, even if its row moved.
    if (activeId == m_activeSegmentId)
        return;
    m_activeSegmentId = activeId;
    Q_EMIT activeSegmentIdChanged();
    // Leaving every segment (a gap, or past the end) keeps the list where it is.
    if (mayScroll && activeRow >= 0)
        Q_EMIT scrollToRowRequested(activeRow);
}

void TranscriptPresenter::seekToRow(int row)
{
    if (!m_viewModel || row < 0 || row >= m_segments.rowCount())
        return;
    m_viewModel->seek(m_segments.segments()[size_t(row)].startSeconds);
}

void TranscriptPresenter::chooseSubtitleFile()
{
    if (!m_viewModel)
        return;
    // With no file chosen the model is left as it is.
    if (const auto url = m_filePicker->chooseFile(QStringLiteral("Select a subtitle file (.srt, .vtt, .ass, .ssa)"),
                                                  subtitleNameFilters()))
        m_viewModel->importSubtitleFile(*url);
}

void TranscriptPresenter::chooseDownloadedVideo()
{
    if (!m_viewModel)
        return;
    if (const auto url = m_filePicker->chooseFile(QStringLiteral("Pick the video file you downloaded"),
                                                  mediaNameFilters()))
        m_viewModel->openLocalFile(*url);
}

QStringList TranscriptPresenter::subtitleNameFilters()
{
    return {QStringLiteral("Subtitle files (%1)").arg(patternsFor({"srt", "vtt", "ass", "ssa", "sub", "txt"}))};
}

QStringList TranscriptPresenter::mediaNameFilters()
{
    return {QStringLiteral("Video and audio files (%1)")
                .arg(patternsFor({"mp4", "mov", "m4v", "avi", "mkv", "webm", "mp3", "m4a", "m4b", "aac", "flac",
                                  "wav", "aiff", "aif"}))};
}

} // namespace quillora
