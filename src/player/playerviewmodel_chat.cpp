/*
 * Adds chat messages to the store and to the open video's list, and clears both. A message may
 * belong to a video that is no longer open.
 */
#include "player/playerviewmodel.h"

namespace quillora {

void PlayerViewModel::appendChatMessage(bool isAssistant, const QString &text)
{
    if (m_currentVideo)
        appendChatMessageFor(m_currentVideo->id, isAssistant, text);
}

void PlayerViewModel::appendChatMessageFor(const QString &videoId, bool isAssistant, const QString &text)
{
    ChatMessage message = ChatMessage::create(videoId, isAssistant, text);
    // The store's failure is not the user's concern here: the message stays listed.
    (void)m_database.insertChatMessage(message);
    // Already stored under its own video, a late message must not show up in another video's chat.
    if (!m_currentVideo || m_currentVideo->id != videoId)
        return;
    m_chatMessages.append(std::move(message));
    Q_EMIT chatMessagesChanged();
}

void PlayerViewModel::clearChat()
{
    if (!m_currentVideo)
        return;
    (void)m_database.deleteChatMessages(m_currentVideo->id);
    setChatMessages({});
}

} // namespace quillora
