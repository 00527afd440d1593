/*
 * Runs the transcript and chat exports from start to end: checks that there is content, asks for a
 * path and format, writes, then reveals the file or shows a warning. The chosen format travels as
 * an index, which is a position in transcriptFormats or chatFormats and is turned back into a
 * format when the file is written. Reading, asking and writing are passed in as functions, so the
 * two export functions hold only the order of the steps.
 */
#include "export/videoexports.h"

#include "export/textfile.h"
#include "export/transcriptexporter.h"

#include <QStringList>

namespace quillora::VideoExports {

namespace {

void finish(const Result<void, ExportError> &written, const QString &path, ExportFeedback &feedback)
{
    if (written)
        feedback.revealFile(path);
    else
        feedback.showAlert(Alert{Alert::Style::warning, written.error().description(), {}, {}});
}

} // namespace

QString displayTitle(const std::optional<Video> &video)
{
    // Without a video this name also begins the suggested file name, as in "Quillora -
    // Transcript".
    if (!video)
        return QStringLiteral("Quillora");
    static const QStringList extensions{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                        QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("webm"),
                                        QStringLiteral("MP4"), QStringLiteral("MOV")};
    // At most one extension goes, together with its dot: "talk.mp4.mov" gives "talk.mp4".
    for (const QString &extension : extensions) {
        if (video->title.endsWith(u'.' + extension))
            return video->title.chopped(extension.size() + 1);
    }
    return video->title;
}

Result<void, ExportError> writeTranscript(const std::vector<TranscriptSegment> &segments, const QString &title,
                                          const ExportSavePanel::Choice &choice)
{
    using TranscriptExporter::Format;
    // The index is a position in transcriptFormats, so Format must list its values in the same
    // order.
    switch (static_cast<Format>(choice.formatIndex)) {
    case Format::plainText:
        return writeTextFile(choice.path, TranscriptExporter::makePlainText(segments, title, choice.timestamps));
    case Format::word:
        return TranscriptExporter::writeDocx(
            TranscriptExporter::makeAttributedTranscript(segments, title, choice.timestamps), choice.path);
    case Format::pdf:
        return TranscriptExporter::writePDF(
            TranscriptExporter::makeAttributedTranscript(segments, title, choice.timestamps), choice.path);
    // Subtitles share the return after the switch with any index outside the enum, so every index
    // leads to a write.
    case Format::subtitles:
        break;
    }
    return writeTextFile(choice.path, TranscriptExporter::makeSRT(segments));
}

Result<void, ExportError> writeChat(const std::vector<ChatMessage> &messages, const QString &title,
                                    const ExportSavePanel::Choice &choice)
{
    return TranscriptExporter::exportChat(messages, title, choice.formatIndex, choice.path);
}

const std::vector<FormatOffer> &transcriptFormats()
{
    // Must keep the order of Format: index 2 is PDF in both. An offer added or moved here alone
    // would make writeTranscript write another format than the one chosen. The list is built on
    // the first call and then shared.
    static const std::vector<FormatOffer> formats{
        {QStringLiteral("Plain Text (.txt)"), FileTypes::plainText()},
        {QStringLiteral("Word Document (.docx)"), FileTypes::word()},
        {QStringLiteral("PDF (.pdf)"), FileTypes::pdf()},
        {QStringLiteral("Subtitles (.srt)"), FileTypes::subtitles()},
    };
    return formats;
}

bool transcriptTimestampOption(int formatIndex)
{
    // SubRip cues carry their times in any case, and writeTranscript does not look at the choice
    // for them.
    return static_cast<TranscriptExporter::Format>(formatIndex) != TranscriptExporter::Format::subtitles;
}

const std::vector<FormatOffer> &chatFormats()
{
    // Must match the numbers that TranscriptExporter::exportChat reads: 0 for Markdown, 1 for
    // plain text, and 2 falls under its "any other value", Word.
    static const std::vector<FormatOffer> formats{
        {QStringLiteral("Markdown (.md)"), FileTypes::markdown()},
        {QStringLiteral("Plain Text (.txt)"), FileTypes::plainText()},
        {QStringLiteral("Word Document (.docx)"), FileTypes::word()},
    };
    return formats;
}

void exportTranscript(const std::optional<Video> &video,
                      const std::function<std::vector<TranscriptSegment>()> &readTranscript,
                      const ExportSavePanel::Presenter &present, ExportFeedback &feedback,
                      const TranscriptWriter &write)
{
    // This first reading only decides whether there is anything to export, so that no dialog opens
    // for an empty transcript.
    if (readTranscript().empty())
        return;
    const QString title = displayTitle(video);
    const std::optional<ExportSavePanel::Choice> choice =
        present(QStringLiteral("Export Transcript"), title + QStringLiteral(" - Transcript"), transcriptFormats(),
                transcriptTimestampOption);
    if (!choice)
        return;
    // The transcript is read again because it may have changed while the dialog was open; the file
    // gets its state at the time of saving.
    finish(write(readTranscript(), title, *choice), choice->path, feedback);
}

void exportChat(const std::optional<Video> &video, const std::function<std::vector<ChatMessage>()> &readChat,
                const ExportSavePanel::Presenter &present, ExportFeedback &feedback, const ChatWriter &write)
{
    if (readChat().empty())
        return;
    const QString title = displayTitle(video);
    // The empty last argument stands where the transcript export passes transcriptTimestampOption,
    // as a chat has no time stamps to offer.
    const std::optional<ExportSavePanel::Choice> choice =
        present(QStringLiteral("Export Chat"), title + QStringLiteral(" - Chat"), chatFormats(), {});
    if (!choice)
        return;
    // As with the transcript, the messages are read anew after the dialog, so any that arrived
    // meanwhile are in the file.
    finish(write(readChat(), title, *choice), choice->path, feedback);
}

} // namespace quillora::VideoExports
