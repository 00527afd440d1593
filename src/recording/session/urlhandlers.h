#pragma once

#include <QUrl>

#include <functional>

namespace quillora {

// Whether the desktop has an application for the URL's scheme, as `xdg-mime` tells
// (x-scheme-handler/<scheme>). Asked on the GUI thread, so it waits at most 300 ms;
// no answer, a failure or a time-out count as none.
bool desktopOpensUrl(const QUrl &url);

// Hands an address to the desktop, which opens it in the application registered for
// its scheme or in the browser, and later tells `done` whether that worked. GUI thread.
using UrlOpener = std::function<void(const QUrl &url, std::function<void(bool opened)> done)>;

// The desktop's: `xdg-open` where it is installed, which exits with a failure when
// nothing opens the address; Qt's own hand-over (which can only tell whether it
// started something) elsewhere. `xdg-open` runs a browser it starts in the
// foreground, so one still running after a few seconds has opened the address.
void openOnTheDesktop(const QUrl &url, std::function<void(bool opened)> done);

} // namespace quillora
