#pragma once

#include "store/record.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <tuple>

namespace quillora {

// One message of a video's chat: the user's question or the provider's reply.
struct ChatMessage {
    QString id;
    QString videoId;
    // "user" or "assistant"; any other stored value counts as the assistant's.
    QString role;
    QString text;
    // Creation time in whole Unix seconds.
    std::int64_t timestampSeconds = 0;

    // A new message with a fresh id, stamped now.
    static ChatMessage create(const QString &videoId, bool isAssistant, const QString &text);

    bool isFromUser() const { return role == QLatin1String("user"); }

    static constexpr std::string_view tableName = "chat_messages";
    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &ChatMessage::id),
            field("videoId", &ChatMessage::videoId),
            field("role", &ChatMessage::role),
            field("text", &ChatMessage::text),
            field("timestampSeconds", &ChatMessage::timestampSeconds),
        };
    }
};

} // namespace quillora
