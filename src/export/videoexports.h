#pragma once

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

// Each does nothing while its list is empty. The list is read again after the
// dialog, since the video's material may change while it is open.
void exportTranscript(const std::optional<Video> &video,
                      const std::function<std::vector<TranscriptSegment>()> &readTranscript,
                      const ExportSavePanel::Presenter &present, ExportFeedback &feedback);
void exportChat(const std::optional<Video> &video, const std::function<std::vector<ChatMessage>()> &readChat,
                const ExportSavePanel::Presenter &present, ExportFeedback &feedback);

} // namespace VideoExports

} // namespace quillora
