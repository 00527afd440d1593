/*
 * Assembles the default working set of a live tab, and the timer-based scheduler that a tile's
 * presenter also starts with. Each call to defaults() makes a new resolver, while the recognizer,
 * the queue and the store are shared between callers.
 */
#include "live/livetabcollaborators.h"

#include "live/gstreamerliveplayer.h"
#include "store/appdatabase.h"
#include "transcription/sources/ytdlpservice.h"
#include "transcription/transcriptionservice.h"

#include <QDateTime>
#include <QTimer>

namespace quillora {
namespace {

// One for every tab, so the queue can put the streams' windows into one batch.
std::shared_ptr<LiveRecognizer> sharedRecognizer()
{
    // Built on the first call only; the language makes that initialisation thread-safe, and later
    // calls return the same object.
    static const auto recognizer = std::make_shared<ServiceLiveRecognizer>(TranscriptionService::shared());
    return recognizer;
}

} // namespace

LiveTabCollaborators::Scheduler LiveTabCollaborators::singleShotScheduler()
{
    return [](std::chrono::milliseconds delay, QObject *context, std::function<void()> action) {
        QTimer::singleShot(delay, context, std::move(action));
    };
}

LiveTabCollaborators LiveTabCollaborators::defaults()
{
    // Aggregate initialisation: the values must stay in the order in which the struct declares its
    // fields.
    return {
        std::make_shared<YtDlpStreamResolver>(YtDlpService::shared()),
        sharedRecognizer(),
        RecognitionQueue::shared(),
        [] { return std::make_unique<GStreamerLivePlayer>(); },
        [](AudioStreamExtractor::ChunkCallback onChunk) {
            return std::make_unique<AudioStreamExtractor>(std::move(onChunk));
        },
        &AppDatabase::shared(),
        [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; },
        singleShotScheduler(),
    };
}

} // namespace quillora
