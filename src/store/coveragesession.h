#pragma once

#include "store/record.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

namespace quillora {

// A named coverage grouping the streams monitored while it was current. The
// coverage export writes it as JSON under "coverage".
struct CoverageSession {
    QString id;
    QString name;
    std::int64_t startedAt = 0;
    // Absent while the coverage is current.
    std::optional<std::int64_t> endedAt;
    std::int64_t createdAt = 0;

    static constexpr std::string_view tableName = "coverage_sessions";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &CoverageSession::id),
            field("name", &CoverageSession::name),
            field("startedAt", &CoverageSession::startedAt),
            field("endedAt", &CoverageSession::endedAt),
            field("createdAt", &CoverageSession::createdAt),
        };
    }
};

} // namespace quillora
