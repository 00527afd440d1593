/*
 * Turns one search text into SearchHits by running the store's four searches in turn and joining
 * source details onto the rows. Notes need a video record, while transcript segments and alerts
 * need just a title to show. One SourceLookup serves the whole call, so a video read for a note is
 * reused when a transcript segment names it.
 */
#include "library/searchhits.h"

#include "store/appdatabase.h"

#include <QHash>

#include <optional>

namespace quillora {
namespace {

// The per-search reads of videos and source titles, each id read once; a failed
// read counts as a missing record.
class SourceLookup {
public:
    explicit SourceLookup(AppDatabase &database) : m_database(database) {}

    const std::optional<Video> &video(const QString &id)
    {
        // A missing record is stored as nullopt too, so ten segments of one live stream cost one
        // video read and one title read. The returned reference holds until the next insertion
        // into the same hash.
        auto found = m_videos.find(id);
        if (found == m_videos.end())
            found = m_videos.insert(id, m_database.fetchVideo(id).valueOr(std::nullopt));
        return *found;
    }
    const std::optional<QString> &sourceTitle(const QString &id)
    {
        auto found = m_titles.find(id);
        if (found == m_titles.end())
            found = m_titles.insert(id, m_database.fetchSourceTitle(id).valueOr(std::nullopt));
        return *found;
    }

private:
    AppDatabase &m_database;
    QHash<QString, std::optional<Video>> m_videos;
    QHash<QString, std::optional<QString>> m_titles;
};

} // namespace

SearchHits findSearchHits(AppDatabase &database, const QString &text)
{
    SourceLookup lookup(database);
    SearchHits hits;

    for (Note &note : database.searchNotes(text).valueOr({}))
        if (const auto &video = lookup.video(note.videoId))
            hits.notes.push_back({std::move(note), *video});

    // The video table is asked first, and the title is read just when no video matches, which is
    // what marks the hit as live. A segment matching neither is kept under a placeholder title.
    for (TranscriptSegment &segment : database.searchTranscriptSegments(text).valueOr({})) {
        if (const auto &video = lookup.video(segment.videoId)) {
            hits.transcripts.push_back({std::move(segment), video->title, false});
        } else if (const auto &title = lookup.sourceTitle(segment.videoId)) {
            hits.transcripts.push_back({std::move(segment), *title, true});
        } else {
            hits.transcripts.push_back({std::move(segment), QStringLiteral("Unknown source"), false});
        }
    }

    hits.quotes = database.searchLiveQuotes(text).valueOr({});

    for (LiveAlert &alert : database.searchLiveAlerts(text).valueOr({})) {
        const auto &title = lookup.sourceTitle(alert.sessionId);
        QString sourceTitle = title ? *title : QStringLiteral("Unknown stream");
        hits.alerts.push_back({std::move(alert), std::move(sourceTitle)});
    }
    return hits;
}

} // namespace quillora
