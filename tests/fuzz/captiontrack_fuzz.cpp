// Feeds arbitrary bytes to the watch-page and caption-track readers: both are outside
// input downloaded from the network.
#include "transcription/sources/captiontrackparser.h"
#include "transcription/sources/servicedomain.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // Built once and kept, since the fuzzer calls this function over and over.
    static const QUrl service(QStringLiteral("https://www.youtube.com"));

    const auto player = CaptionTrackParser::playerResponseFromPage(bytes);
    if (player.ok()) {
        // The address comes out of the page itself, so an accepted one must still lie on the
        // service's domain.
        const auto url = CaptionTrackParser::captionTrackUrl(*player, service);
        if (url.ok() && !isOnServiceDomain(*url, service))
            std::abort();
    }

    // The same bytes go to the second reader whether or not the first accepted them.
    const auto cues = CaptionTrackParser::cuesFromTrack(bytes);
    if (cues.ok()) {
        // A track without cues has to be reported as an error, not as an empty success.
        if (cues->isEmpty())
            std::abort();
        for (const SubtitleCue &cue : *cues) {
            if (!std::isfinite(cue.startSeconds) || !std::isfinite(cue.endSeconds) || cue.text.isEmpty())
                std::abort();
        }
    }
    return 0;
}
