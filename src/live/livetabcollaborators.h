#pragma once

#include "live/audiostreamextractor.h"
#include "live/liveplayer.h"
#include "live/liverecognizer.h"
#include "live/recognitionqueue.h"
#include "live/streamresolver.h"

#include <functional>
#include <memory>

namespace quillora {

class AppDatabase;

// What a live tab works with. The defaults are the application's own: yt-dlp, the
// transcription service through the one shared queue, the GStreamer player, ffmpeg at
// its usual places, the shared store and the system clock. Tests pass fakes.
struct LiveTabCollaborators {
    using PlayerFactory = std::function<std::unique_ptr<LivePlayer>()>;
    using ExtractorFactory = std::function<std::unique_ptr<AudioStreamExtractor>(AudioStreamExtractor::ChunkCallback)>;
    // Wall time in seconds, with its fraction: stream times are differences of it,
    // record times its whole seconds.
    using WallClock = std::function<double()>;

    std::shared_ptr<StreamResolver> resolver;
    std::shared_ptr<LiveRecognizer> recognizer;
    std::shared_ptr<RecognitionQueue> queue;
    PlayerFactory makePlayer;
    ExtractorFactory makeExtractor;
    AppDatabase *store = nullptr;
    WallClock clock;

    static LiveTabCollaborators defaults();
};

} // namespace quillora
