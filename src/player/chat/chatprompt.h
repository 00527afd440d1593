#pragma once

#include "store/brief.h"
#include "store/chatmessage.h"
#include "store/note.h"
#include "store/transcriptsegment.h"
#include "store/video.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillora {

// What a chat question is answered from: the open video as the page holds it, and
// the brief the page shows.
struct ChatContext {
    const std::optional<Video> &video;
    const std::vector<TranscriptSegment> &transcript;
    const std::optional<Brief> &brief;
    const std::vector<Note> &notes;
    // The chat so far, the question being asked normally last.
    const std::vector<ChatMessage> &messages;
};

// The instructions every chat question is sent with.
QString chatSystemText();

// The prompt for `question`, rebuilt from the context each time: the video, the
// first 200 transcript segments, the brief's overview, first 15 claims and first 10
// entities, every note and the last 10 messages, each section left out when it has
// nothing to say, and the question last.
QString chatPrompt(const ChatContext &context, const QString &question);

// "m:ss" under an hour, "h:mm:ss" from an hour on; "0:00" for a time that is not
// a number (or below 0).
QString chatTimestamp(double seconds);

} // namespace quillora
