#pragma once

#include "store/record.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <tuple>

namespace quillora {

// A span of a live transcript the user kept. Title and address are copied from
// the session when the quote is taken, so later changes do not reach it.
struct LiveQuote {
    QString id;
    QString sessionId;
    QString text;
    double startTimestamp = 0;
    double endTimestamp = 0;
    QString streamTitle;
    QString sourceURL;
    std::int64_t createdAt = 0;

    static constexpr std::string_view tableName = "live_quotes";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &LiveQuote::id),
            field("sessionId", &LiveQuote::sessionId),
            field("text", &LiveQuote::text),
            field("startTimestamp", &LiveQuote::startTimestamp),
            field("endTimestamp", &LiveQuote::endTimestamp),
            field("streamTitle", &LiveQuote::streamTitle),
            field("sourceURL", &LiveQuote::sourceURL),
            field("createdAt", &LiveQuote::createdAt),
        };
    }
};

} // namespace quillora
