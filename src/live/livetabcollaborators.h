#pragma once

#include "live/audiostreamextractor.h"
#include "live/liveplayer.h"
#include "live/liverecognizer.h"
#include "live/recognitionqueue.h"
#include "live/streamresolver.h"

#include <chrono>
#include <functional>
#include <memory>

namespace quillora {

class AppDatabase;

// What a live tab works with. The defaults are the application's own: yt-dlp, the
// transcription service through the one shared queue, the GStreamer player, ffmpeg at
// its usual places, the shared store, the system clock and single-shot timers. Tests
// pass fakes.
struct LiveTabCollaborators {
    using PlayerFactory = std::function<std::unique_ptr<LivePlayer>()>;
    using ExtractorFactory = std::function<std::unique_ptr<AudioStreamExtractor>(AudioStreamExtractor::ChunkCallback)>;
    // Wall time in seconds, with its fraction: stream times are differences of it,
    // record times its whole seconds.
    using WallClock = std::function<double()>;
    // Runs `action` once, `delay` from now, unless `context` has been destroyed by then.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, QObject *context, std::function<void()> action)>;

    std::shared_ptr<StreamResolver> resolver;
    std::shared_ptr<LiveRecognizer> recognizer;
    std::shared_ptr<RecognitionQueue> queue;
    PlayerFactory makePlayer;
    ExtractorFactory makeExtractor;
    AppDatabase *store = nullptr;
    WallClock clock;
    Scheduler schedule;

    static LiveTabCollaborators defaults();
    static Scheduler singleShotScheduler();
};

} // namespace quillora
