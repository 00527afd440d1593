#pragma once

#include "store/record.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

namespace quillora {

// A still saved from a video at a position; the PNG lives at imagePath.
struct CapturedFrame {
    QString id;
    QString videoId;
    double timestampSeconds = 0;
    QString imagePath;
    // Text read from the image, on the device or by an AI provider.
    std::optional<QString> ocrText;
    // The notation an AI reading returns (such as LaTeX); absent after on-device recognition alone.
    std::optional<QString> annotation;
    std::int64_t createdAt = 0;

    static constexpr std::string_view tableName = "captured_frames";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &CapturedFrame::id),
            field("videoId", &CapturedFrame::videoId),
            field("timestampSeconds", &CapturedFrame::timestampSeconds),
            field("imagePath", &CapturedFrame::imagePath),
            field("ocrText", &CapturedFrame::ocrText),
            field("annotation", &CapturedFrame::annotation),
            field("createdAt", &CapturedFrame::createdAt),
        };
    }
};

} // namespace quillora
