#pragma once

#include "recording/session/sessionresult.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QJSEngine;
class QQmlEngine;
class QQuickWindow;

namespace quillora {

class SessionRecorder;

// The recording area's windows, made from their QML components in the engine that
// owns this object (the application's one engine): the compact recorder panel, made
// once and kept, hidden or shown, for the engine's life. GUI thread. QML reaches
// the engine's instance as the singleton `RecordingWindows`; C++ through `of`.
class RecordingWindows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Told the saved recording's path after a successful stop in the panel.
    using RecordedHandler = std::function<void(const QString &path)>;

    RecordingWindows(QQmlEngine &engine, SessionRecorder &recorder, QObject *parent = nullptr);
    ~RecordingWindows() override;

    // The engine's instance, over the shared recorder; the engine owns it.
    static RecordingWindows *create(QQmlEngine *engine, QJSEngine *);
    // The singleton of `engine`; needs the module's types registered.
    static RecordingWindows *of(QQmlEngine &engine);

    // Shows the compact recorder panel, made at the first call with `onRecorded`;
    // later calls only bring it to the front and give it the keyboard, and their
    // handler is not used. Closing the panel only hides it.
    void showRecorderPanel(RecordedHandler onRecorded);
    // The same, from QML: a recording stays a file in the recordings folder.
    Q_INVOKABLE void showRecorderPanel();

    // Opens the meeting-session window with a new session that hands its result to
    // `onFinished`, or only fronts the open one (SessionWindowController).
    void openSessionWindow(std::function<void(SessionResult)> onFinished);
    // The same, from QML: a saved session stays a file in the recordings folder.
    Q_INVOKABLE void openSessionWindow();

    // The panel once made, else null.
    QQuickWindow *recorderPanel() const { return m_recorderPanel.get(); }

private slots:
    // The panel's `recorded` signal, declared in its QML.
    void deliverRecording(const QString &path);

private:
    QQuickWindow *makeRecorderPanel();

    QQmlEngine &m_engine;
    SessionRecorder &m_recorder;
    std::unique_ptr<QQuickWindow> m_recorderPanel;
    RecordedHandler m_onRecorded;
};

} // namespace quillora
