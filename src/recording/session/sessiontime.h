#pragma once

#include "base/timelabel.h"

#include <QString>

namespace quillora {

// A session's clock as the live page and the saved-session summary show it: the
// application's one time label ("m:ss", from an hour "h:mm:ss").
inline QString formatSessionTime(double seconds) { return QString::fromStdString(timeLabel(seconds)); }

} // namespace quillora
