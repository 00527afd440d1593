/*
 * Builds the two texts a provider is asked with: fixed instructions and a prompt assembled from
 * the chat context. chatPrompt() joins the blocks in a fixed order, using firstLines() to cap and
 * format items and section() to put them under a title. The functions keep no state and read only
 * their arguments. Blocks before the question end with a blank line, so one can drop out without
 * running its neighbours together.
 */
#include "player/chat/chatprompt.h"

#include "base/timelabel.h"

#include <QStringList>

#include <algorithm>

namespace quillora {
namespace {

// The caps count items, not characters, so one long segment uses up no more of its cap than a
// short one. Notes have no cap.
constexpr size_t kTranscriptSegmentCap = 200;
constexpr size_t kClaimCap = 15;
constexpr size_t kEntityCap = 10;
constexpr size_t kHistoryCap = 10;

// "Title:\n" + the lines + a blank line; nothing at all without lines.
QString section(const QString &title, const QStringList &lines)
{
    // Returning early drops the title as well, so the prompt never has a heading with nothing
    // below it.
    if (lines.isEmpty())
        return {};
    return title + QStringLiteral(":\n") + lines.join(u'\n') + QStringLiteral("\n\n");
}

template <typename T, typename Line>
QStringList firstLines(const std::vector<T> &items, size_t cap, Line line)
{
    QStringList lines;
    // Taking the smaller number keeps the loop inside a list shorter than its cap.
    const size_t count = std::min(items.size(), cap);
    for (size_t i = 0; i < count; ++i)
        lines.append(line(items[i]));
    return lines;
}

QString videoBlock(const Video &video)
{
    QString block = QStringLiteral("Video: ") + video.title + u'\n';
    // A duration of 0 leaves the line out instead of printing "0:00"; 75 seconds gives "Duration:
    // 1:15".
    if (video.durationSeconds > 0)
        block += QStringLiteral("Duration: ") + chatTimestamp(video.durationSeconds) + u'\n';
    return block + u'\n';
}

QString briefSections(const Brief &brief)
{
    QString text = QStringLiteral("Brief overview: ") + brief.overview + QStringLiteral("\n\n");
    text += section(QStringLiteral("Key claims"), firstLines(brief.keyClaims, kClaimCap, [](const BriefClaim &claim) {
                        return QStringLiteral("- [") + claim.type + QStringLiteral("] ") + claim.text;
                    }));
    text += section(QStringLiteral("Entities mentioned"),
                    firstLines(brief.entities, kEntityCap, [](const BriefEntity &entity) {
                        return QStringLiteral("- ") + entity.name + QStringLiteral(" (") + entity.type + u')';
                    }));
    return text;
}

QStringList historyLines(const std::vector<ChatMessage> &messages)
{
    QStringList lines;
    // The size is compared first because the subtraction is unsigned: 3 - 10 would wrap to a huge
    // index. With 14 messages the start is 4, so the last ten, 4 to 13, are kept in order.
    const size_t first = messages.size() > kHistoryCap ? messages.size() - kHistoryCap : 0;
    for (size_t i = first; i < messages.size(); ++i) {
        const ChatMessage &message = messages[i];
        lines.append((message.isFromUser() ? QStringLiteral("User: ") : QStringLiteral("Assistant: ")) + message.text);
    }
    return lines;
}

} // namespace

QString chatSystemText()
{
    return QStringLiteral("You are a helpful assistant that answers questions about a video the user is watching.\n"
                          "Use the transcript, brief, and user's notes as context.\n"
                          "When referencing specific moments, include timestamps like [M:SS].\n"
                          "Be concise but thorough. If you're unsure, say so.");
}

QString chatPrompt(const ChatContext &context, const QString &question)
{
    QString prompt = QStringLiteral("You are answering questions about a video the user is watching.\n\n");
    if (context.video)
        prompt += videoBlock(*context.video);
    prompt += section(QStringLiteral("Transcript"),
                      firstLines(context.transcript, kTranscriptSegmentCap, [](const TranscriptSegment &segment) {
                          // A segment starting at 65 seconds reads "[1:05] " and its text, the
                          // form the instructions ask the answer to use for moments.
                          return u'[' + chatTimestamp(segment.startSeconds) + QStringLiteral("] ") + segment.text;
                      }));
    if (context.brief)
        prompt += briefSections(*context.brief);
    prompt += section(QStringLiteral("User's notes"),
                      firstLines(context.notes, context.notes.size(), [](const Note &note) {
                          return u'[' + chatTimestamp(note.timestampSeconds) + QStringLiteral("] ") + note.body;
                      }));
    prompt += section(QStringLiteral("Previous conversation"), historyLines(context.messages));
    // Added even when the history already ends with the same question, so the prompt closes with
    // what is to be answered.
    return prompt + QStringLiteral("Question: ") + question;
}

QString chatTimestamp(double seconds) { return QString::fromStdString(timeLabel(seconds)); }

} // namespace quillora
