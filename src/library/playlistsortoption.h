#pragma once

#include "store/video.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class QCollator;

namespace quillora {

// The orders the sort menu offers for a playlist, in menu order. Every option but
// `Manual` sorts once and stores the result as the playlist's order; nothing
// remembers which option was chosen.
enum class PlaylistSortOption {
    Manual,
    TitleAsc,
    TitleDesc,
    DateAddedNewest,
    DateAddedOldest,
    DurationLongest,
    DurationShortest,
};

constexpr auto rawStrings(PlaylistSortOption)
{
    return std::array{
        std::pair{PlaylistSortOption::Manual, std::string_view("manual")},
        std::pair{PlaylistSortOption::TitleAsc, std::string_view("titleAsc")},
        std::pair{PlaylistSortOption::TitleDesc, std::string_view("titleDesc")},
        std::pair{PlaylistSortOption::DateAddedNewest, std::string_view("dateAddedNewest")},
        std::pair{PlaylistSortOption::DateAddedOldest, std::string_view("dateAddedOldest")},
        std::pair{PlaylistSortOption::DurationLongest, std::string_view("durationLongest")},
        std::pair{PlaylistSortOption::DurationShortest, std::string_view("durationShortest")},
    };
}

// Every option in declaration order.
std::vector<PlaylistSortOption> allPlaylistSortOptions();
QString playlistSortRawValue(PlaylistSortOption option);
// Nothing for a text that names no option.
std::optional<PlaylistSortOption> playlistSortOption(const QString &rawValue);
QString playlistSortLabel(PlaylistSortOption option);
QString playlistSortSymbol(PlaylistSortOption option);

// The videos in the option's order. Equal keys keep their order from `videos`
// (normally the stored order); there is no second key. Titles compare with
// `collator`, which the caller sets up for the user's locale and case-insensitive.
std::vector<Video> sortVideos(std::vector<Video> videos, PlaylistSortOption option, const QCollator &collator);

// A collator for the current locale that ignores case but not accents, the one
// title sorts use.
QCollator titleCollator();

} // namespace quillora
