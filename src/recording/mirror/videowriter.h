#pragma once

#include "base/result.h"
#include "recording/hostclock.h"
#include "recording/mirror/h264movie.h"
#include "recording/mirror/mirrorframe.h"

#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace quillora {

// A finished movie and the host time of its first frame, which is the movie's time 0.
struct RecordedMovie {
    QString url;
    HostTime firstHostTime = 0;
    // How long it shows a window, and whether a window it showed went during it (the
    // picture then stops there, black until a window is picked again).
    double pictureSeconds = 0;
    bool windowWentAway = false;
};

// Records a mirror's frames into an H.264 QuickTime movie while a session records,
// and tells on the host clock when the movie's first frame was taken, so the sound
// can be laid under it. Idle between recordings, when it ignores frames. Started and
// finished on the GUI thread; frames come on the mirror's capture thread. One lock
// guards every field; it is held for a whole `append` and only to swap fields
// elsewhere.
class VideoWriter {
public:
    VideoWriter() = default;
    // An unfinished recording is cancelled: its partial file is removed.
    ~VideoWriter();
    VideoWriter(const VideoWriter &) = delete;
    VideoWriter &operator=(const VideoWriter &) = delete;

    // Prepares a movie of width × height pixels at `url`, after removing any file
    // there; the file is made only by the first frame that comes. An earlier recording
    // that was never finished is cancelled. Fails, changing nothing, with a description
    // of why the movie can't be made (a size the encoder refuses, for one).
    Result<void, QString> startRecording(const QString &url, int width, int height);

    // Writes the frame when a recording runs and its time is later than the last
    // frame's; otherwise drops it. Never waits, queues or retries.
    void append(const MirrorFrame &frame);
    // The window went at `at`: the picture stops there (a black frame from then on)
    // until frames come again. Does nothing before the movie's first frame.
    void endPicture(HostTime at);
    // The frame size of the movie being recorded; none while idle.
    std::optional<QSize> recordingSize() const;

    // Ends the recording and gives its movie, or nothing when no usable movie was
    // made (no frame came, or writing failed); in that case no file of it is left.
    // Finishing the file runs on a worker thread. Always leaves the writer idle.
    QCoro::Task<std::optional<RecordedMovie>> finishRecording();

    // The movie of the current or last recording, and the time of its first frame;
    // both stay after finishing, until the next start clears the time.
    std::optional<QString> url() const;
    std::optional<HostTime> firstHostTime() const;

private:
    // Takes the movie, so frames from here on find none.
    std::unique_ptr<H264Movie> takeMovie();
    // Writes `picture` at `at` when it comes after the last frame; with the lock held.
    bool writeLocked(const QImage &picture, HostTime at);
    // The seconds of pictures so far; with the lock held.
    double pictureSecondsLocked() const;

    mutable std::mutex m_lock;
    // The writer and its input (muxer and encoder); none when idle.
    std::unique_ptr<H264Movie> m_movie;
    std::optional<QString> m_url;
    std::optional<HostTime> m_firstHostTime;
    std::optional<std::int64_t> m_lastPTS; // in H264Movie::timeBase
    QSize m_size;
    bool m_writeFailureLogged = false;
    // The pictures: the start of the run of frames being written (none while the
    // picture is stopped), the last frame's time, and the seconds of earlier runs.
    std::optional<HostTime> m_pictureSince;
    HostTime m_lastFrameTime = 0;
    double m_earlierPictureSeconds = 0;
    bool m_windowWentAway = false;
};

} // namespace quillora
