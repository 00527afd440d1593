#pragma once

#include "store/record.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <tuple>

namespace quillora {

// One video's place in one playlist. A video may stand in a playlist more than once.
struct PlaylistItem {
    QString id;
    QString playlistId;
    QString videoId;
    // Ascending within the playlist; gaps and ties are allowed.
    std::int64_t sortOrder = 0;

    static constexpr std::string_view tableName = "playlist_items";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &PlaylistItem::id),
            field("playlistId", &PlaylistItem::playlistId),
            field("videoId", &PlaylistItem::videoId),
            field("sortOrder", &PlaylistItem::sortOrder),
        };
    }
};

} // namespace quillora
