/*
 * Sends a chat to one of three writers by its format number: 0 gives Markdown, 1 plain text, and
 * every other number, negative ones included, a DOCX.
 */
#include "export/transcriptexporter.h"

#include "export/textfile.h"

namespace quillora::TranscriptExporter {

Result<void, ExportError> exportChat(const std::vector<ChatMessage> &messages, const QString &title, int format,
                                     const QString &path)
{
    switch (format) {
    case 0:
        return writeTextFile(path, makeChatMarkdown(messages, title));
    case 1:
        return writeTextFile(path, makeChatPlainText(messages, title));
    default:
        return writeDocx(makeAttributedChat(messages, title), path);
    }
}

} // namespace quillora::TranscriptExporter
