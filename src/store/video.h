#pragma once

#include "store/record.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

namespace quillora {

// A library item: a local media file (id = its file URL, filePath = its path) or a
// video-service video (id = filePath = "youtube:" + the service's id). Identified
// by id alone; callers tell the kind by the filePath prefix.
struct Video {
    QString id;
    QString filePath;
    QString title;
    double durationSeconds = 0;
    double lastPositionSeconds = 0;
    std::int64_t createdAt = 0;
    std::int64_t openedAt = 0;
    // The file's absolute path, in the file system's encoding.
    std::optional<QByteArray> bookmark;

    static constexpr std::string_view tableName = "videos";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &Video::id),
            field("filePath", &Video::filePath),
            field("title", &Video::title),
            field("durationSeconds", &Video::durationSeconds),
            field("lastPositionSeconds", &Video::lastPositionSeconds),
            field("createdAt", &Video::createdAt),
            field("openedAt", &Video::openedAt),
            field("bookmark", &Video::bookmark),
        };
    }
};

} // namespace quillora
