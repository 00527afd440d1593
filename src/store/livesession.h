#pragma once

#include "store/record.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace quillora {

// Lifecycle of a monitored stream; stored as its raw string. The live monitor
// assigns only Active and Ended; the other two are valid stored values.
enum class LiveSessionState { Active, Paused, Ended, Archived };

constexpr auto rawStrings(LiveSessionState)
{
    return std::array{
        std::pair{LiveSessionState::Active, std::string_view("active")},
        std::pair{LiveSessionState::Paused, std::string_view("paused")},
        std::pair{LiveSessionState::Ended, std::string_view("ended")},
        std::pair{LiveSessionState::Archived, std::string_view("archived")},
    };
}

// One monitored live stream. Its alerts, quotes, captures and transcript
// segments point to it and go with it.
struct LiveSession {
    QString id;
    QString title;
    // The address as the user entered it.
    QString sourceURL;
    LiveSessionState state = LiveSessionState::Active;
    std::int64_t startedAt = 0;
    std::optional<std::int64_t> endedAt;
    // The stream's recent transcript length as the monitor last counted it.
    std::int64_t transcriptSegmentCount = 0;
    QStringList alertKeywords;
    std::int64_t createdAt = 0;
    // The coverage the stream belongs to; a plain reference with no foreign key.
    std::optional<QString> coverageId;

    static constexpr std::string_view tableName = "live_sessions";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &LiveSession::id),
            field("title", &LiveSession::title),
            field("sourceURL", &LiveSession::sourceURL),
            field("state", &LiveSession::state),
            field("startedAt", &LiveSession::startedAt),
            field("endedAt", &LiveSession::endedAt),
            field("transcriptSegmentCount", &LiveSession::transcriptSegmentCount),
            field("alertKeywords", &LiveSession::alertKeywords),
            field("createdAt", &LiveSession::createdAt),
            field("coverageId", &LiveSession::coverageId),
        };
    }
};

} // namespace quillora
