#pragma once

#include <QUrl>

namespace quillora {

// Whether the desktop has an application for the URL's scheme, as `xdg-mime` tells
// (x-scheme-handler/<scheme>). Asked on the GUI thread, so it waits at most 300 ms;
// no answer, a failure or a time-out count as none.
bool desktopOpensUrl(const QUrl &url);

} // namespace quillora
