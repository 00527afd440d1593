#pragma once

#include "store/record.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

namespace quillora {

// A named, ordered group of library videos, made by the user or imported.
struct Playlist {
    QString id;
    QString name;
    std::optional<QString> description;
    // The video service's id of an imported playlist.
    std::optional<QString> youtubePlaylistId;
    // Position in the sidebar; playlists are listed in ascending order.
    std::int64_t sortOrder = 0;
    std::int64_t createdAt = 0;

    static constexpr std::string_view tableName = "playlists";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &Playlist::id),
            field("name", &Playlist::name),
            field("description", &Playlist::description),
            field("youtubePlaylistId", &Playlist::youtubePlaylistId),
            field("sortOrder", &Playlist::sortOrder),
            field("createdAt", &Playlist::createdAt),
        };
    }
};

} // namespace quillora
