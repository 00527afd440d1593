// Feeds arbitrary bytes through the subtitle decoder and every reader, the way an
// imported or found subtitle file reaches them.
#include "transcription/sources/subtitleparser.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = SubtitleParser::decodeSubtitleBytes(
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    for (const char *extension : {"srt", "vtt", "ass", "sub"}) {
        const QList<SubtitleCue> cues = SubtitleParser::parseCues(text, QString::fromLatin1(extension));
        for (const SubtitleCue &cue : cues) {
            // Every time must be storable, and every cue must have text.
            if (!std::isfinite(cue.startSeconds) || !std::isfinite(cue.endSeconds) || cue.text.isEmpty())
                std::abort();
        }
    }
    const QString firstLine = text.section(u'\n', 0, 0);
    if (!std::isfinite(SubtitleParser::parseSRTTimestamp(firstLine)) ||
        !std::isfinite(SubtitleParser::parseASSTimestamp(firstLine)))
        std::abort();
    return 0;
}
