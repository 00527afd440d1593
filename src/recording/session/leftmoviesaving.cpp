/*
 * Settles which single file stands for a session left by a killed run. With sound, the movie is
 * combined with it into a new file beside it; without sound, or when combining fails, the movie is
 * kept separately and the sound's path is returned unchanged, possibly empty.
 */
#include "recording/session/leftmoviesaving.h"

#include "recording/mixer/audiomixer.h"
#include "recording/recorder/recordingfiles.h"
#include "recording/recordinglogging.h"

#include <QFile>
#include <QFileInfo>

namespace quillora {
namespace {

void keepApart(const LeftMovie &movie, const QString &prefix, const QDateTime &date)
{
    if (const std::optional<QString> kept = RecordingFiles::keepFile(movie.path, prefix, date, QStringLiteral("video")))
        qCInfo(lcRecording).noquote() << "Kept the movie a killed session left as" << *kept;
    else
        qCWarning(lcRecording).noquote() << "The movie a killed session left could not be kept:" << movie.path;
}

} // namespace

QCoro::Task<QString> saveLeftMovie(LeftMovie movie, QString sound, std::optional<HostTime> soundStart, QString prefix,
                                   QDateTime date)
{
    // The empty path returned here tells the caller that no file holds the session's sound.
    if (sound.isEmpty()) {
        keepApart(movie, prefix, date);
        co_return sound;
    }
    // Only the last suffix is replaced: "Call 10.30.m4a" becomes "Call 10.30.mov".
    const QString destination =
        QFileInfo(sound).path() + u'/' + QFileInfo(sound).completeBaseName() + QStringLiteral(".mov");
    QCoro::Task<Result<void, AudioMixer::MixFailure>> combining = AudioMixer::combine(
        movie.path, movie.firstHostTime, sound, soundStart.value_or(movie.firstHostTime), destination);
    const Result<void, AudioMixer::MixFailure> combined = co_await std::move(combining);
    if (!combined) {
        qCWarning(lcRecording).noquote() << "The movie a killed session left could not be laid over its sound:"
                                         << combined.error().description();
        keepApart(movie, prefix, date);
        co_return sound;
    }
    // Removed only after combining has succeeded, since until then this is the sole finished copy
    // of the sound.
    QFile::remove(sound);
    co_return destination;
}

} // namespace quillora
