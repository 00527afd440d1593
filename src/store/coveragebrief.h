#pragma once

#include "store/record.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <tuple>

namespace quillora {

// An AI-written Markdown brief of one coverage; goes with its coverage.
struct CoverageBrief {
    QString id;
    QString coverageId;
    QString bodyMarkdown;
    // The name of the provider that wrote it.
    QString providerUsed;
    std::int64_t createdAt = 0;

    static constexpr std::string_view tableName = "coverage_briefs";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &CoverageBrief::id),
            field("coverageId", &CoverageBrief::coverageId),
            field("bodyMarkdown", &CoverageBrief::bodyMarkdown),
            field("providerUsed", &CoverageBrief::providerUsed),
            field("createdAt", &CoverageBrief::createdAt),
        };
    }
};

} // namespace quillora
