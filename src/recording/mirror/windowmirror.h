#pragma once

#include "recording/mirror/framestore.h"
#include "recording/mirror/streamoutput.h"
#include "recording/mirror/videowriter.h"
#include "recording/mirror/windowframesource.h"
#include "recording/mirror/windowpicker.h"
#include "recording/mirror/windowpickermodel.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillora {

// One window of another program, picked by the person and shown live in Quillora: the
// newest frame for display (`surface`), the newest for snapshots, and every frame for
// the movie writer while a recording runs. One belongs to each meeting session. Lives
// on the GUI thread; frames come on the source's capture thread. Its owner calls
// `stop` before it ends; its end only releases.
class WindowMirror : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A meeting session makes its mirror.")
    Q_PROPERTY(quillora::WindowMirror::State state READ state NOTIFY stateChanged)
    // The sentence to show while `state` is failed; empty otherwise.
    Q_PROPERTY(QString failureText READ failureText NOTIFY stateChanged)
    Q_PROPERTY(QImage surface READ surface NOTIFY surfaceChanged)
    Q_PROPERTY(QSize streamSize READ streamSize NOTIFY streamSizeChanged)
    // The list the picker dialog shows; null when the picker is of another kind.
    Q_PROPERTY(quillora::WindowPickerModel *picker READ pickerModel CONSTANT)

public:
    enum class State {
        idle,      // nothing picked, stopped, or the picker was cancelled
        picking,   // the picker is shown
        mirroring, // a stream of the picked window runs
        closed,    // the mirrored window has gone; nothing of it is shown or kept
        failed,    // the picker or the stream failed; `failureText` says why
    };
    Q_ENUM(State)

    using FrameSourceFactory = std::function<std::unique_ptr<WindowFrameSource>(const WindowTarget &)>;
    // What the mirror works with; by default Quillora's own picker and X11 windows.
    struct Parts {
        std::unique_ptr<WindowPicker> picker;
        FrameSourceFactory sources;
    };

    static constexpr QSize initialStreamSize{1920, 1080};

    explicit WindowMirror(Parts parts = {}, QObject *parent = nullptr);
    ~WindowMirror() override;

    State state() const { return m_state; }
    QString failureText() const { return m_failureText; }
    QImage surface() const { return m_surface; }
    QSize streamSize() const { return m_streamSize; }
    WindowPickerModel *pickerModel() const;
    // The session model starts and finishes movies on it directly.
    VideoWriter &videoWriter() { return *m_videoWriter; }

    // Shows the picker; its answer starts the mirror of the picked window (a running
    // stream keeps going until then), or ends the picking. While a movie is being
    // recorded, the picked window goes into it at the movie's size (a window that
    // closed and opened again, or another one).
    Q_INVOKABLE void pickWindow();
    // A copy of the newest frame, of exactly `streamSize`; none without one. A copy,
    // so screenshots kept by the session never hold the capture's buffers.
    std::optional<QImage> snapshot() const;
    // Ends the stream and the picking; the view shows nothing. The movie writer is left
    // as it is: finishing a movie is the session's step.
    Q_INVOKABLE void stop();

    // A stream's frame size for a window of `pixels`: at most 1920 wide, the height in
    // proportion, each made even (at least 2).
    static QSize outputSize(QSize pixels);

signals:
    void stateChanged();
    void surfaceChanged();
    void streamSizeChanged();

private:
    void startMirroring(const WindowTarget &target);
    void showFrame(const QImage &image, std::uint64_t generation);
    void windowGone(std::uint64_t generation);
    void setState(State state, const QString &failureText = {});
    void setSurface(const QImage &surface);
    void setStreamSize(QSize size);

    Parts m_parts;
    State m_state = State::idle;
    QString m_failureText;
    QImage m_surface;
    std::shared_ptr<FrameStore> m_frames = std::make_shared<FrameStore>();
    std::shared_ptr<VideoWriter> m_videoWriter = std::make_shared<VideoWriter>();
    std::shared_ptr<const PickerObserver> m_observer; // made on the first pick
    QSize m_streamSize = initialStreamSize;
    // Last, so a stream still running at the end stops before what it hands frames to.
    std::shared_ptr<StreamOutput> m_output;
    std::unique_ptr<WindowFrameSource> m_source;
};

} // namespace quillora
