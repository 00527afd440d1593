#pragma once

#include "store/video.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillora {

// One appearance of the selected entity in a video that still exists: the video,
// where in it, and the text around the mention.
struct EntityMention {
    Video video;
    std::optional<double> seconds;
    std::optional<QString> context;
};

// The mentions of one video, in the order they were read.
struct VideoMentions {
    Video video;
    std::vector<EntityMention> mentions;
};

// The mentions grouped by video, the groups in ascending video id; the panel and
// both copies list them so, so the same entity always reads the same.
std::vector<VideoMentions> groupByVideo(const std::vector<EntityMention> &mentions);

// The time of a mention as the panel and the copies show it ("1:05", "1:00:00"),
// or nothing when it has no usable position: none, not finite, negative, or whole
// seconds that do not fit a 64-bit integer. Such a mention shows no time and its
// jump makes no delayed seek.
std::optional<QString> mentionTimeText(const std::optional<double> &seconds);
std::optional<double> usablePosition(const std::optional<double> &seconds);

} // namespace quillora
