#pragma once

#include "store/record.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <tuple>

namespace quillora {

// One timed piece of a transcript. videoId names a Video, or for a live stream's
// transcript its LiveSession; the store keeps the two kinds in separate tables.
struct TranscriptSegment {
    QString id;
    QString videoId;
    double startSeconds = 0;
    double endSeconds = 0;
    QString text;
    std::int64_t createdAt = 0;

    static constexpr std::string_view tableName = "transcript_segments";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &TranscriptSegment::id),
            field("videoId", &TranscriptSegment::videoId),
            field("startSeconds", &TranscriptSegment::startSeconds),
            field("endSeconds", &TranscriptSegment::endSeconds),
            field("text", &TranscriptSegment::text),
            field("createdAt", &TranscriptSegment::createdAt),
        };
    }
};

} // namespace quillora
