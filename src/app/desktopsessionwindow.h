#pragma once

#include "app/sessionwindowopener.h"

#include <QPointer>

namespace quillora {

// The recording area's meeting-session window, made in the QML engine of the object
// that opens it (the main window's controller).
class DesktopSessionWindow final : public SessionWindowOpener {
public:
    explicit DesktopSessionWindow(QObject *opener) : m_opener(opener) {}
    void openSessionWindow(std::function<void(SessionResult)> completion) override;

private:
    QPointer<QObject> m_opener;
};

} // namespace quillora
