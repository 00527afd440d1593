#include "app/desktopsessionwindow.h"

#include "app/applogging.h"
#include "recording/windows/recordingwindows.h"

#include <QQmlEngine>

namespace quillora {

void DesktopSessionWindow::openSessionWindow(std::function<void(SessionResult)> completion)
{
    QQmlEngine *engine = m_opener ? qmlEngine(m_opener) : nullptr;
    RecordingWindows *windows = engine ? RecordingWindows::of(*engine) : nullptr;
    if (!windows) {
        qCWarning(lcApp) << "The session window has no QML engine to be made in";
        return;
    }
    windows->openSessionWindow(std::move(completion));
}

} // namespace quillora
