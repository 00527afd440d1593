#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

namespace quillora {

// The bridge to the embedded web player of a video-service video: the player model
// sends it playback scripts and volume changes and asks it for snapshots. The web
// player view owns it; the model holds it through a QPointer, so a view that goes
// away ends the model's reference. GUI thread only.
class YouTubePlayerCoordinator : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~YouTubePlayerCoordinator() override = default;

    // Whether the page the scripts run in still exists.
    virtual bool hasWebView() const = 0;
    // Runs a script in the page; its result is never read.
    virtual void runScript(const QString &script) = 0;
    // From 0 to 1.
    virtual void setVolume(float volume) = 0;
    // The visible picture of the page, handed to `done` later on the GUI thread; a
    // null image when there is no page or the snapshot fails.
    virtual void captureSnapshot(std::function<void(QImage)> done) = 0;
};

} // namespace quillora
