#include "recording/mirror/videowriter.h"

#include "recording/recordinglogging.h"

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrentRun>

namespace quillora {
namespace {

// A movie that was cancelled or could not be finished goes, with any file it made, so
// no broken movie stays at the URL.
void discard(std::shared_ptr<H264Movie> movie, const QString &url)
{
    const bool madeFile = movie->openedFile();
    movie.reset(); // closes the file
    if (madeFile)
        QFile::remove(url);
}

// Where a frame captured `since` after the first one goes on the movie's timeline.
std::int64_t ptsFor(HostTime since)
{
    constexpr std::int64_t ticksPerSecond = 1'000'000'000;
    return av_rescale(std::int64_t(since), H264Movie::timeBase.den, ticksPerSecond);
}

} // namespace

VideoWriter::~VideoWriter()
{
    if (std::unique_ptr<H264Movie> movie = takeMovie())
        discard(std::move(movie), m_url.value_or(QString()));
}

Result<void, QString> VideoWriter::startRecording(const QString &url, int width, int height)
{
    QFile::remove(url);
    auto prepared = H264Movie::prepare(width, height);
    if (!prepared) {
        qCWarning(lcRecording).noquote() << "The movie can't be recorded:" << prepared.error();
        return Failure{prepared.error()};
    }

    // The earlier recording goes first, so its partial file is gone before the new
    // one can make a file at the same place.
    const std::optional<QString> earlierUrl = this->url();
    if (std::unique_ptr<H264Movie> earlier = takeMovie())
        discard(std::move(earlier), earlierUrl.value_or(QString()));

    const std::lock_guard lock(m_lock);
    m_movie = std::move(*prepared);
    m_url = url;
    m_size = QSize(width, height);
    m_firstHostTime.reset();
    m_lastPTS.reset();
    m_writeFailureLogged = false;
    m_pictureSince.reset();
    m_lastFrameTime = 0;
    m_earlierPictureSeconds = 0;
    m_windowWentAway = false;
    return {};
}

void VideoWriter::append(const MirrorFrame &frame)
{
    const std::lock_guard lock(m_lock);
    if (!m_movie || m_movie->status() == H264Movie::Status::failed)
        return;
    if (m_movie->status() == H264Movie::Status::prepared) {
        if (auto opened = m_movie->open(*m_url, frame.captureTime); !opened) {
            qCWarning(lcRecording).noquote() << "The movie's file couldn't be made:" << opened.error();
            return;
        }
        m_firstHostTime = frame.captureTime;
    }
    if (!writeLocked(frame.image, frame.captureTime))
        return;
    if (!m_pictureSince)
        m_pictureSince = frame.captureTime;
    m_lastFrameTime = frame.captureTime;
}

void VideoWriter::endPicture(HostTime at)
{
    const std::lock_guard lock(m_lock);
    if (!m_movie || m_movie->status() != H264Movie::Status::writing || !m_pictureSince)
        return;
    m_windowWentAway = true;
    m_earlierPictureSeconds += secondsForHostTime(std::max(at, *m_pictureSince) - *m_pictureSince);
    m_pictureSince.reset();
    // Black from the moment the window went, so no player holds its last picture on.
    QImage black(m_size, QImage::Format_RGB32);
    black.fill(Qt::black);
    writeLocked(black, at);
}

bool VideoWriter::writeLocked(const QImage &picture, HostTime at)
{
    if (at < *m_firstHostTime)
        return false;
    const std::int64_t pts = ptsFor(at - *m_firstHostTime);
    if (m_lastPTS && pts <= *m_lastPTS)
        return false;
    if (auto written = m_movie->write(picture, pts); !written) {
        if (!std::exchange(m_writeFailureLogged, true))
            qCWarning(lcRecording).noquote() << "Writing the movie failed:" << written.error();
        return false;
    }
    m_lastPTS = pts;
    return true;
}

double VideoWriter::pictureSecondsLocked() const
{
    // A run still going lasts to its last frame.
    const double running = m_pictureSince ? secondsForHostTime(m_lastFrameTime - *m_pictureSince) : 0;
    return m_earlierPictureSeconds + running;
}

std::optional<QSize> VideoWriter::recordingSize() const
{
    const std::lock_guard lock(m_lock);
    return m_movie ? std::optional(m_size) : std::nullopt;
}

QCoro::Task<std::optional<RecordedMovie>> VideoWriter::finishRecording()
{
    std::optional<QString> url;
    std::optional<HostTime> firstHostTime;
    std::shared_ptr<H264Movie> movie;
    double pictureSeconds = 0;
    bool windowWentAway = false;
    {
        const std::lock_guard lock(m_lock);
        movie = std::move(m_movie);
        url = m_url;
        firstHostTime = m_firstHostTime;
        pictureSeconds = pictureSecondsLocked();
        windowWentAway = m_windowWentAway;
    }
    if (!movie)
        co_return std::nullopt;
    if (!url || !firstHostTime || movie->status() != H264Movie::Status::writing) {
        discard(std::move(movie), url.value_or(QString()));
        co_return std::nullopt;
    }

    // No member is touched from here on: the writer may be started again meanwhile.
    // NOTE: the future is a named local: GCC 12 destroys a co_await operand's lambda twice,
    // releasing the movie the lambda holds a second time.
    QFuture<Result<void, QString>> finishing = QtConcurrent::run([movie] { return movie->finish(); });
    const Result<void, QString> finished = co_await finishing;
    if (!finished) {
        qCWarning(lcRecording).noquote() << "The movie couldn't be finished:" << finished.error();
        discard(std::move(movie), *url);
        co_return std::nullopt;
    }
    co_return RecordedMovie{*url, *firstHostTime, pictureSeconds, windowWentAway};
}

std::unique_ptr<H264Movie> VideoWriter::takeMovie()
{
    const std::lock_guard lock(m_lock);
    return std::move(m_movie);
}

std::optional<QString> VideoWriter::url() const
{
    const std::lock_guard lock(m_lock);
    return m_url;
}

std::optional<HostTime> VideoWriter::firstHostTime() const
{
    const std::lock_guard lock(m_lock);
    return m_firstHostTime;
}

} // namespace quillora
