#pragma once

#include "recording/x11/xconnection.h"

#include <QList>
#include <QSet>
#include <QSize>
#include <QString>

#include <cstdint>

namespace quillora {

// One window a user can pick to mirror.
struct X11Window {
    std::uint32_t id = 0;
    QString title;
    QString application; // the class part of WM_CLASS, "Firefox" say
    qint64 processId = 0; // 0 when the window doesn't tell
    QSize size;           // in pixels

    bool operator==(const X11Window &) const = default;
};

// What tells this process's own windows apart, which can't be picked.
struct OwnWindows {
    qint64 processId = 0;
    QSet<std::uint32_t> windowIds;
};

// The windows of the server a user can pick, without this process's own: the window
// manager's list of its clients (_NET_CLIENT_LIST on the root window), or, with no
// window manager, the root's viewable input-output children that have a title. In the
// order the server gives them.
QList<X11Window> listPickableWindows(XConnection &x, const OwnWindows &own);

} // namespace quillora
