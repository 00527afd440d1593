#pragma once

#include "base/result.h"
#include "export/exporterror.h"
#include "export/exportfeedback.h"
#include "export/exportsavepanel.h"
#include "store/chatmessage.h"
#include "store/transcriptsegment.h"
#include "store/video.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quillora {

// The export menu's "Transcript…" and "Chat…" on the open video: the save dialog
// with the format choice, the writers, then the alert or the written file shown.
namespace VideoExports {

// The open video's title less one trailing media extension, as exports name
// their files; "Quillora" with no video open.
QString displayTitle(const std::optional<Video> &video);

// The formats in dialog order: the transcript's are `TranscriptExporter::Format`
// by index, the chat's the chat export's format numbers.
const std::vector<FormatOffer> &transcriptFormats();
const std::vector<FormatOffer> &chatFormats();
// Whether the transcript format at `formatIndex` takes time stamps: every one but subtitles.
bool transcriptTimestampOption(int formatIndex);

// The chosen format's file at the chosen path, with or without time stamps.
Result<void, ExportError> writeTranscript(const std::vector<TranscriptSegment> &segments, const QString &title,
                                          const ExportSavePanel::Choice &choice);
Result<void, ExportError> writeChat(const std::vector<ChatMessage> &messages, const QString &title,
                                    const ExportSavePanel::Choice &choice);

using TranscriptWriter = std::function<decltype(writeTranscript)>;
using ChatWriter = std::function<decltype(writeChat)>;

// Each does nothing while its list is empty. The list is read again after the
// dialog, since the video's material may change while it is open.
void exportTranscript(const std::optional<Video> &video,
                      const std::function<std::vector<TranscriptSegment>()> &readTranscript,
                      const ExportSavePanel::Presenter &present, ExportFeedback &feedback,
                      const TranscriptWriter &write = writeTranscript);
void exportChat(const std::optional<Video> &video, const std::function<std::vector<ChatMessage>()> &readChat,
                const ExportSavePanel::Presenter &present, ExportFeedback &feedback,
                const ChatWriter &write = writeChat);

} // namespace VideoExports

} // namespace quillora
