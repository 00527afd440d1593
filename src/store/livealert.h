#pragma once

#include "store/record.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <tuple>

namespace quillora {

// A keyword found in a live stream's transcript.
struct LiveAlert {
    QString id;
    QString sessionId;
    QString keyword;
    // The whole text of the segment the keyword was found in.
    QString matchedText;
    // Start of that segment on the stream's transcription timeline.
    double timestampSeconds = 0;
    std::int64_t createdAt = 0;

    static constexpr std::string_view tableName = "live_alerts";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &LiveAlert::id),
            field("sessionId", &LiveAlert::sessionId),
            field("keyword", &LiveAlert::keyword),
            field("matchedText", &LiveAlert::matchedText),
            field("timestampSeconds", &LiveAlert::timestampSeconds),
            field("createdAt", &LiveAlert::createdAt),
        };
    }
};

} // namespace quillora
