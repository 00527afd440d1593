/*
 * Groups an entity's mentions by video and turns their positions into time labels. The label and
 * any seek share one test of what counts as a usable position.
 */
#include "graphpages/entitymentions.h"

#include "base/timelabel.h"

#include <cmath>
#include <map>

namespace quillora {

std::vector<VideoMentions> groupByVideo(const std::vector<EntityMention> &mentions)
{
    std::map<QString, VideoMentions> groups;
    for (const EntityMention &mention : mentions) {
        // Adds an empty group only for a video id not met before, so the video is copied once,
        // from its first mention. The map's key order gives the ascending ids.
        auto [group, added] = groups.try_emplace(mention.video.id);
        if (added)
            group->second.video = mention.video;
        group->second.mentions.push_back(mention);
    }
    std::vector<VideoMentions> ordered;
    ordered.reserve(groups.size());
    for (auto &[id, group] : groups)
        ordered.push_back(std::move(group));
    return ordered;
}

std::optional<double> usablePosition(const std::optional<double> &seconds)
{
    // 2^63, exact as a double: the first whole number past the largest 64-bit integer.
    constexpr double limit = 9223372036854775808.0;
    // NaN passes both comparisons, so the finite test has to reject it. Zero is a valid position.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || std::trunc(*seconds) >= limit)
        return std::nullopt;
    return seconds;
}

std::optional<QString> mentionTimeText(const std::optional<double> &seconds)
{
    const std::optional<double> position = usablePosition(seconds);
    if (!position)
        return std::nullopt;
    return QString::fromStdString(timeLabel(*position));
}

} // namespace quillora
