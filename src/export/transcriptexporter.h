#pragma once

#include "base/result.h"
#include "export/exporterror.h"
#include "export/styledtext.h"
#include "store/chatmessage.h"
#include "store/transcriptsegment.h"

#include <QString>

#include <vector>

namespace quillora {

// The transcript and chat exports: pure text builders and the writers of plain
// text, SubRip, Word and PDF files. Nothing here touches a QObject of the GUI
// thread, so the Word and PDF writes may run on a worker thread.
namespace TranscriptExporter {

// The transcript formats, in the order the save dialog offers them.
enum class Format { plainText, word, pdf, subtitles };

// A run of segments read as one paragraph.
struct Paragraph {
    double start = 0;
    QString text;

    bool operator==(const Paragraph &) const = default;
};

// The stamp of a time ("0:59", "1:00:00"); "0:00" for a negative or non-finite time.
QString formatTimestamp(double seconds);
// Groups segments into paragraphs at gaps of more than 2.5 s, after five
// sentences, or at a sentence end past 600 characters.
std::vector<Paragraph> makeParagraphs(const std::vector<TranscriptSegment> &segments);
QString makePlainText(const std::vector<TranscriptSegment> &segments, const QString &title, bool includeTimestamps);
// "HH:MM:SS,mmm", hours not limited to two digits; "00:00:00,000" for a negative
// or non-finite time.
QString formatSRTTime(double seconds);
QString makeSRT(const std::vector<TranscriptSegment> &segments);

StyledText makeTitleText(const QString &title);
StyledText makeAttributedTranscript(const std::vector<TranscriptSegment> &segments, const QString &title,
                                    bool includeTimestamps);

QString makeChatMarkdown(const std::vector<ChatMessage> &messages, const QString &title);
QString makeChatPlainText(const std::vector<ChatMessage> &messages, const QString &title);
StyledText makeAttributedChat(const std::vector<ChatMessage> &messages, const QString &title);

// An Office Open XML document of the styled text, written atomically.
Result<void, ExportError> writeDocx(const StyledText &text, const QString &path);
// A US Letter PDF (72 pt margins, text 468 pt wide) of the styled text, written atomically.
Result<void, ExportError> writePDF(const StyledText &text, const QString &path);
// Format 0 is Markdown, 1 plain text, any other value a Word document.
Result<void, ExportError> exportChat(const std::vector<ChatMessage> &messages, const QString &title, int format,
                                     const QString &path);

} // namespace TranscriptExporter

} // namespace quillora
