/*
 * Runs the blocking mix and combine functions on Qt's global thread pool, with a coroutine waiting
 * for each result.
 */
#include "recording/mixer/audiomixer.h"

#include "recording/mixer/moviecombine.h"
#include "recording/mixer/trackmix.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

namespace quillora::AudioMixer {

QCoro::Task<Result<void, MixFailure>> mix(QList<Track> tracks, QString destination)
{
    // The worker's lambda owns the list and the path, so it reads nothing from the coroutine's
    // frame.
    QFuture<Result<void, MixFailure>> mixing =
        QtConcurrent::run([tracks = std::move(tracks), destination = std::move(destination)] {
            return mixTracks(tracks, destination);
        });
    // Suspends instead of blocking; the result comes back through the calling thread's event loop,
    // which must be running.
    co_return co_await mixing;
}

QCoro::Task<Result<void, MixFailure>> combine(QString video, HostTime videoStartHostTime, QString audio,
                                              HostTime audioStartHostTime, QString destination)
{
    QFuture<Result<void, MixFailure>> combining = QtConcurrent::run(
        [video = std::move(video), videoStartHostTime, audio = std::move(audio), audioStartHostTime,
         destination = std::move(destination)] {
            return combineMovie(video, videoStartHostTime, audio, audioStartHostTime, destination);
        });
    co_return co_await combining;
}

} // namespace quillora::AudioMixer
