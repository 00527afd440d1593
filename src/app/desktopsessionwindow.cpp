#include "app/desktopsessionwindow.h"

#include "app/applogging.h"
#include "recording/session/sessionwindowcontroller.h"

#include <QQmlEngine>

namespace quillora {

void DesktopSessionWindow::openSessionWindow(std::function<void(SessionResult)> completion)
{
    QQmlEngine *engine = m_opener ? qmlEngine(m_opener) : nullptr;
    if (!engine) {
        qCWarning(lcApp) << "The session window has no QML engine to be made in";
        return;
    }
    SessionWindowController::openSessionWindow(*engine, std::move(completion));
}

} // namespace quillora
