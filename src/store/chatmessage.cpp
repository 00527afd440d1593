/*
 * Builds a new chat message, turning the assistant flag into the role text that `isFromUser` later
 * compares.
 */
#include "store/chatmessage.h"

#include "store/recordstamps.h"

namespace quillora {

ChatMessage ChatMessage::create(const QString &videoId, bool isAssistant, const QString &text)
{
    return ChatMessage{newRecordId(), videoId, isAssistant ? QStringLiteral("assistant") : QStringLiteral("user"), text,
                       nowSeconds()};
}

} // namespace quillora
