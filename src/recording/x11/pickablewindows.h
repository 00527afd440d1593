#pragma once

#include "base/result.h"
#include "recording/x11/x11windowlist.h"

#include <QList>
#include <QString>

namespace quillora {

// The windows of other programs on this desktop's X server, or the sentence saying
// why none can be mirrored here: a session without X11 (native Wayland, no display)
// or an X server without the Composite extension. GUI thread.
Result<QList<X11Window>, QString> listWindowsToMirror();

} // namespace quillora
