/*
 * Describes the playlist sort options and applies them to a list of videos. The stored texts and
 * the option list both come from the `rawStrings` table in the header, while labels and symbols
 * come from switches here, so a new option needs an entry in each, plus a case in the sort.
 * Sorting works on its own copy and stores nothing; the caller has to save the result.
 */
#include "library/playlistsortoption.h"

#include "store/record.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace quillora {

std::vector<PlaylistSortOption> allPlaylistSortOptions()
{
    std::vector<PlaylistSortOption> options;
    // The argument only picks the overload by its type; its value is not used. The options come
    // out in the table's order.
    for (const auto &[option, raw] : rawStrings(PlaylistSortOption{}))
        options.push_back(option);
    return options;
}

QString playlistSortRawValue(PlaylistSortOption option) { return rawString(option); }

std::optional<PlaylistSortOption> playlistSortOption(const QString &rawValue)
{
    return fromRawString<PlaylistSortOption>(rawValue);
}

QString playlistSortLabel(PlaylistSortOption option)
{
    switch (option) {
    case PlaylistSortOption::Manual: return QStringLiteral("Manual");
    case PlaylistSortOption::TitleAsc: return QStringLiteral("Title (A \u2192 Z)");
    case PlaylistSortOption::TitleDesc: return QStringLiteral("Title (Z \u2192 A)");
    case PlaylistSortOption::DateAddedNewest: return QStringLiteral("Date added (newest first)");
    case PlaylistSortOption::DateAddedOldest: return QStringLiteral("Date added (oldest first)");
    case PlaylistSortOption::DurationLongest: return QStringLiteral("Duration (longest first)");
    case PlaylistSortOption::DurationShortest: return QStringLiteral("Duration (shortest first)");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

QString playlistSortSymbol(PlaylistSortOption option)
{
    switch (option) {
    case PlaylistSortOption::Manual: return QStringLiteral("hand.draw");
    case PlaylistSortOption::TitleAsc:
    case PlaylistSortOption::TitleDesc: return QStringLiteral("textformat");
    case PlaylistSortOption::DateAddedNewest:
    case PlaylistSortOption::DateAddedOldest: return QStringLiteral("calendar");
    case PlaylistSortOption::DurationLongest:
    case PlaylistSortOption::DurationShortest: return QStringLiteral("clock");
    }
    return {};
}

std::vector<Video> sortVideos(std::vector<Video> videos, PlaylistSortOption option, const QCollator &collator)
{
    // The sort must be stable, since videos with equal keys keep their incoming order. Each
    // comparison passed in is strict, as the algorithm requires: equal keys must give false both
    // ways.
    auto sortBy = [&](auto comesBefore) { std::stable_sort(videos.begin(), videos.end(), comesBefore); };
    switch (option) {
    // Leaves the list exactly as it was passed in.
    case PlaylistSortOption::Manual: break;
    case PlaylistSortOption::TitleAsc:
        sortBy([&](const Video &a, const Video &b) { return collator.compare(a.title, b.title) < 0; });
        break;
    case PlaylistSortOption::TitleDesc:
        // Swaps the comparison instead of reversing an ascending result, which would also turn
        // equal titles round. With a collator that ignores case, "A", "b", "a" becomes "b", "A",
        // "a".
        sortBy([&](const Video &a, const Video &b) { return collator.compare(a.title, b.title) > 0; });
        break;
    case PlaylistSortOption::DateAddedNewest:
        sortBy([](const Video &a, const Video &b) { return a.createdAt > b.createdAt; });
        break;
    case PlaylistSortOption::DateAddedOldest:
        sortBy([](const Video &a, const Video &b) { return a.createdAt < b.createdAt; });
        break;
    case PlaylistSortOption::DurationLongest:
        sortBy([](const Video &a, const Video &b) { return a.durationSeconds > b.durationSeconds; });
        break;
    case PlaylistSortOption::DurationShortest:
        sortBy([](const Video &a, const Video &b) { return a.durationSeconds < b.durationSeconds; });
        break;
    }
    return videos;
}

QCollator titleCollator()
{
    // A default-constructed `QLocale` is the application's default locale.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare as characters, not as numbers, so "Part 10" sorts before "Part 2".
    collator.setNumericMode(false);
    return collator;
}

} // namespace quillora
