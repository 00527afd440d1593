/*
 * Rules out, one check at a time, sessions where mirroring can't work, then hands
 * listPickableWindows a connection opened for this one call and the ids that mark this process's
 * own windows.
 */
#include "recording/x11/pickablewindows.h"

#include "recording/recordinglogging.h"
#include "recording/recordingtexts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/composite.h>

namespace quillora {
namespace {

// This process's windows, by their process id and, when Qt itself is on X11, by the
// ids of the windows it made.
OwnWindows ownWindows()
{
    OwnWindows own{QCoreApplication::applicationPid(), {}};
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::platformName() == QLatin1String("xcb")) {
        for (QWindow *window : QGuiApplication::allWindows()) {
            // winId() would create a native window for a QWindow that has none yet, so only those
            // with a handle are asked.
            if (window->handle())
                own.windowIds.insert(std::uint32_t(window->winId()));
        }
    }
    return own;
}

} // namespace

Result<QList<X11Window>, QString> listWindowsToMirror()
{
    // Asked before connecting, since an XWayland server may well answer in a Wayland session, and
    // open() would then succeed.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        qCInfo(lcRecording) << "Windows can't be mirrored: Quillora runs on Wayland, not X11";
        return Failure{RecordingTexts::mirroringNeedsX11()};
    }
    auto x = XConnection::open();
    if (!x) {
        qCInfo(lcRecording).noquote() << "Windows can't be mirrored:" << x.error();
        return Failure{RecordingTexts::mirroringNeedsX11()};
    }
    if (!(*x)->hasExtension(xcb_composite_id)) {
        qCWarning(lcRecording) << "Windows can't be mirrored: the X server lacks the Composite extension";
        return Failure{RecordingTexts::mirroringNeedsX11()};
    }
    return listPickableWindows(**x, ownWindows());
}

} // namespace quillora
