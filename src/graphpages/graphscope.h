#pragma once

#include <QString>

namespace quillora {

// Which videos the graph page draws the entities of: one video, the videos of one
// playlist, or the whole library. Two scopes are equal when both their kind and
// their id are.
struct GraphScope {
    enum class Kind { SingleVideo, Playlist, AllVideos };

    Kind kind = Kind::AllVideos;
    // The video's or the playlist's id; empty for the whole library.
    QString id;

    static GraphScope singleVideo(QString videoId) { return {Kind::SingleVideo, std::move(videoId)}; }
    static GraphScope playlist(QString playlistId) { return {Kind::Playlist, std::move(playlistId)}; }
    static GraphScope allVideos() { return {}; }

    friend bool operator==(const GraphScope &, const GraphScope &) = default;
};

} // namespace quillora
