#include "recording/mirror/windowmirror.h"

#include "recording/mirror/windowpickermodel.h"
#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"
#include "recording/x11/x11windowframesource.h"

#include <QCoreApplication>
#include <QPointer>

#include <cmath>

namespace quillora {
namespace {

constexpr double widestStream = 1920;

// Truncated to whole pixels; below 3 it is 2, otherwise even.
int wholeEven(double pixels)
{
    const auto whole = static_cast<long long>(std::trunc(pixels));
    return whole < 3 ? 2 : int(whole & ~1LL);
}

WindowMirror::Parts withDefaults(WindowMirror::Parts parts)
{
    if (!parts.picker)
        parts.picker = std::make_unique<WindowPickerModel>();
    if (!parts.sources) {
        parts.sources = [](const WindowTarget &target) -> std::unique_ptr<WindowFrameSource> {
            return std::make_unique<X11WindowFrameSource>(target.windowId);
        };
    }
    return parts;
}

// Runs `work` on the GUI thread, when the mirror is still there.
void post(const QPointer<WindowMirror> &mirror, std::function<void(WindowMirror &)> work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [mirror, work = std::move(work)] {
            if (mirror)
                work(*mirror);
        },
        Qt::QueuedConnection);
}

} // namespace

WindowMirror::WindowMirror(Parts parts, QObject *parent) : QObject(parent), m_parts(withDefaults(std::move(parts))) {}

WindowMirror::~WindowMirror() = default;

WindowPickerModel *WindowMirror::pickerModel() const { return dynamic_cast<WindowPickerModel *>(m_parts.picker.get()); }

QSize WindowMirror::outputSize(QSize pixels)
{
    const double width = pixels.width();
    const double height = pixels.height();
    if (width > widestStream)
        return QSize(wholeEven(widestStream), wholeEven(widestStream / width * height));
    return QSize(wholeEven(width), wholeEven(height));
}

void WindowMirror::pickWindow()
{
    if (!m_observer) {
        const QPointer<WindowMirror> self(this);
        m_observer = std::make_shared<PickerObserver>(
            [self](const WindowTarget &target) {
                post(self, [target](WindowMirror &mirror) { mirror.startMirroring(target); });
            },
            [self] {
                post(self, [](WindowMirror &mirror) {
                    if (mirror.m_state == State::picking)
                        mirror.setState(State::idle);
                });
            },
            [self](const QString &text) {
                post(self, [text](WindowMirror &mirror) { mirror.setState(State::failed, text); });
            });
    }
    setState(State::picking);
    m_parts.picker->present(m_observer);
}

void WindowMirror::startMirroring(const WindowTarget &target)
{
    // The earlier stream stops first and stays held until the new one runs.
    if (m_source)
        m_source->stop();

    StreamSettings settings;
    // A movie being recorded keeps its size; the window is fitted inside it.
    settings.size = m_videoWriter->recordingSize().value_or(outputSize(target.size));
    setStreamSize(settings.size);

    // Frames of the earlier stream still on their way are refused from here on; its
    // last frame stays in view until the new stream's first.
    const std::uint64_t generation = m_frames->beginGeneration();
    const QPointer<WindowMirror> self(this);
    auto output = std::make_shared<StreamOutput>(
        m_frames, m_videoWriter,
        [self, generation](const MirrorFrame &frame) {
            post(self, [image = frame.image, generation](WindowMirror &mirror) { mirror.showFrame(image, generation); });
        },
        [self, generation](HostTime) {
            post(self, [generation](WindowMirror &mirror) { mirror.windowGone(generation); });
        },
        generation);
    std::unique_ptr<WindowFrameSource> source = m_parts.sources(target);
    const auto started = source->start(
        settings, [output](const MirrorFrame &frame) { output->handleFrame(frame); },
        [output](HostTime at) { output->handleGone(at); });
    if (!started) {
        setState(State::failed, RecordingTexts::couldntShowWindow(started.error()));
        return;
    }
    m_source = std::move(source);
    m_output = std::move(output);
    setState(State::mirroring);
}

void WindowMirror::showFrame(const QImage &image, std::uint64_t generation)
{
    if (m_frames->isCurrent(generation))
        setSurface(image);
}

void WindowMirror::windowGone(std::uint64_t generation)
{
    if (!m_frames->isCurrent(generation))
        return; // a stream stopped or replaced since
    // Its last picture is neither shown nor kept for a screenshot: it is no longer
    // what the window shows. The picker stays, so a window can be picked again.
    if (std::unique_ptr<WindowFrameSource> source = std::move(m_source))
        source->stop();
    m_output.reset();
    m_frames->beginGeneration();
    setSurface({});
    setState(State::closed);
}

std::optional<QImage> WindowMirror::snapshot() const
{
    const std::optional<MirrorFrame> newest = m_frames->latest();
    if (!newest || newest->image.size() != m_streamSize)
        return std::nullopt;
    return newest->image.copy();
}

void WindowMirror::stop()
{
    if (std::unique_ptr<WindowFrameSource> source = std::move(m_source))
        source->stop();
    m_output.reset();
    m_parts.picker->dismiss();
    m_observer.reset();
    setSurface({});
    m_frames->beginGeneration();
    setState(State::idle);
}

void WindowMirror::setState(State state, const QString &failureText)
{
    if (state == m_state && failureText == m_failureText)
        return;
    m_state = state;
    m_failureText = failureText;
    if (failureText.isEmpty())
        qCInfo(lcRecording) << "Window mirror:" << state;
    else
        qCInfo(lcRecording).noquote() << "Window mirror:" << state << failureText;
    emit stateChanged();
}

void WindowMirror::setSurface(const QImage &surface)
{
    // Each new frame is another image, even when its pixels are the same.
    if (surface.isNull() && m_surface.isNull())
        return;
    m_surface = surface;
    emit surfaceChanged();
}

void WindowMirror::setStreamSize(QSize size)
{
    if (size == m_streamSize)
        return;
    m_streamSize = size;
    emit streamSizeChanged();
}

} // namespace quillora
