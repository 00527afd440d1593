#include "app/desktopsessionwindow.h"

#include "app/applogging.h"
#include "recording/session/sessionwindowcontroller.h"

#include <QQmlEngine>

namespace quillora {

void DesktopSessionWindow::openSessionWindow(std::function<void(SessionResult)> completion)
{
    // NOTE: not through the RecordingWindows singleton: the main window's QML never
    // imports Quillora.Recording, so its types may not be registered yet; the window's
    // own file imports the module when it is made.
    QQmlEngine *engine = m_opener ? qmlEngine(m_opener) : nullptr;
    if (!engine) {
        qCWarning(lcApp) << "The session window has no QML engine to be made in";
        return;
    }
    SessionWindowController::openSessionWindow(*engine, std::move(completion));
}

} // namespace quillora
