#pragma once

#include "store/record.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <tuple>

namespace quillora {

// A text note taken at a moment of a video.
struct Note {
    QString id;
    QString videoId;
    double timestampSeconds = 0;
    QString body;
    std::int64_t createdAt = 0;
    // Last change of body; equal to createdAt until the note is edited.
    std::int64_t updatedAt = 0;

    static constexpr std::string_view tableName = "notes";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &Note::id),
            field("videoId", &Note::videoId),
            field("timestampSeconds", &Note::timestampSeconds),
            field("body", &Note::body),
            field("createdAt", &Note::createdAt),
            field("updatedAt", &Note::updatedAt),
        };
    }
};

} // namespace quillora
