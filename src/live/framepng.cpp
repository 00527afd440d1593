/*
 * Turns a video frame into PNG bytes on a Qt Concurrent pool thread while the calling coroutine
 * waits without blocking. Both steps report failure as an empty optional.
 */
#include "live/framepng.h"

#include "capture/pngencoding.h"
#include "live/livelogging.h"

#include <QCoroFuture>
#include <QImage>
#include <QtConcurrentRun>

namespace quillora {

QCoro::Task<std::optional<QByteArray>> renderFramePng(QVideoFrame frame)
{
    if (!frame.isValid())
        co_return std::nullopt;
    // NOTE: the future is named: GCC 12 mishandles a temporary awaited in place.
    QFuture<std::optional<QByteArray>> rendering = QtConcurrent::run([frame]() -> std::optional<QByteArray> {
        const QImage image = frame.toImage();
        if (image.isNull())
            return std::nullopt;
        return encodePng(image.convertToFormat(QImage::Format_RGB888));
    });
    // The coroutine is suspended here. An invalid frame returned before this, so the warning below
    // is for failed work only.
    const std::optional<QByteArray> png = co_await rendering;
    if (!png)
        qCWarning(lcLive) << "a stream frame could not be converted to PNG";
    co_return png;
}

} // namespace quillora
