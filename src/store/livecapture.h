#pragma once

#include "store/record.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <tuple>

namespace quillora {

// A frame captured from a live stream; the PNG lives at imagePath.
struct LiveCapture {
    QString id;
    QString sessionId;
    QString imagePath;
    // Seconds since monitoring of the stream began.
    double timestampSeconds = 0;
    QString streamTitle;
    QString sourceURL;
    std::int64_t createdAt = 0;

    static constexpr std::string_view tableName = "live_captures";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &LiveCapture::id),
            field("sessionId", &LiveCapture::sessionId),
            field("imagePath", &LiveCapture::imagePath),
            field("timestampSeconds", &LiveCapture::timestampSeconds),
            field("streamTitle", &LiveCapture::streamTitle),
            field("sourceURL", &LiveCapture::sourceURL),
            field("createdAt", &LiveCapture::createdAt),
        };
    }
};

} // namespace quillora
