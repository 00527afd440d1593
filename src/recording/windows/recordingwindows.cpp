/*
 * Makes the compact recorder panel from QML on first request and brings it forward, and leaves
 * session windows to SessionWindowController. A saved recording travels the other way: the panel's
 * `recorded` signal reaches `deliverRecording`, which calls the stored handler. The engine and the
 * recorder are held by reference, so both must outlive this object.
 */
#include "recording/windows/recordingwindows.h"

#include "recording/recorder/sessionrecorder.h"
#include "recording/recordinglogging.h"
#include "recording/session/sessionwindowcontroller.h"
#include "recording/windows/floatingpanel.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

namespace quillora {
namespace {

const QUrl recorderPanelUrl(QStringLiteral("qrc:/qt/qml/Quillora/Recording/qml/RecorderPanel.qml"));

// Shows a hidden window on every desktop, raises it and gives it the keyboard.
void bringForward(QQuickWindow &window)
{
    // A window already on screen is not mapped again, only raised and activated.
    if (!window.isVisible()) {
        // The window manager forgets a withdrawn window's desktop, so this is said
        // before every mapping.
        showOnAllDesktops(window);
        window.show();
    }
    window.raise();
    window.requestActivate();
}

} // namespace

RecordingWindows::RecordingWindows(QQmlEngine &engine, SessionRecorder &recorder, QObject *parent)
    : QObject(parent), m_engine(engine), m_recorder(recorder)
{
}

// Defined here because the header only declares QQuickWindow, and deleting the panel needs the
// complete type.
RecordingWindows::~RecordingWindows() = default;

RecordingWindows *RecordingWindows::create(QQmlEngine *engine, QJSEngine *)
{
    return new RecordingWindows(*engine, SessionRecorder::shared());
}

RecordingWindows *RecordingWindows::of(QQmlEngine &engine)
{
    // The id is negative while the type is not registered. Otherwise the engine returns its
    // singleton, making it at the first request.
    const int typeId = qmlTypeId("Quillora.Recording", 1, 0, "RecordingWindows");
    return typeId < 0 ? nullptr : engine.singletonInstance<RecordingWindows *>(typeId);
}

void RecordingWindows::showRecorderPanel(RecordedHandler onRecorded)
{
    if (!m_recorderPanel) {
        // If making the panel fails, the next call tries again and its handler replaces this one.
        m_onRecorded = std::move(onRecorded);
        if (!makeRecorderPanel())
            return;
    }
    bringForward(*m_recorderPanel);
}

void RecordingWindows::showRecorderPanel()
{
    showRecorderPanel([](const QString &) {});
}

void RecordingWindows::deliverRecording(const QString &path)
{
    if (m_onRecorded)
        m_onRecorded(path);
}

QQuickWindow *RecordingWindows::makeRecorderPanel()
{
    QQmlComponent component(&m_engine, recorderPanelUrl);
    // Owns the new object until it proves to be a window, so a root of another type is deleted on
    // return. The recorder is an initial property, so it is set before the component completes.
    std::unique_ptr<QObject> made(
        component.createWithInitialProperties({{QStringLiteral("recorder"), QVariant::fromValue(&m_recorder)}}));
    auto *panel = qobject_cast<QQuickWindow *>(made.get());
    if (!panel) {
        qCWarning(lcRecording).noquote() << "The compact recorder panel could not be made:" << component.errorString();
        return nullptr;
    }
    // Ownership moves to m_recorderPanel; without the release both pointers would delete the
    // panel.
    made.release();
    m_recorderPanel.reset(panel);
    // Connected by name because the signal is declared in QML, where the C++ compiler cannot see
    // it.
    connect(panel, SIGNAL(recorded(QString)), this, SLOT(deliverRecording(QString)));
    // With no primary screen the panel is left where it would appear by default.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        panel->setFramePosition(floatingPanelFramePosition(screen->availableGeometry(), panel->frameGeometry().width()));
    return panel;
}

void RecordingWindows::openSessionWindow(std::function<void(SessionResult)> onFinished)
{
    SessionWindowController::openSessionWindow(m_engine, std::move(onFinished));
}

void RecordingWindows::openSessionWindow()
{
    // Nothing further is done with the result; its path is only logged.
    openSessionWindow([](const SessionResult &result) {
        qCInfo(lcRecording).noquote() << "A session was saved as" << result.recording.toLocalFile();
    });
}

} // namespace quillora
