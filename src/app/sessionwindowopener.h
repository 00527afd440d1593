#pragma once

#include "recording/session/sessionresult.h"

#include <functional>

namespace quillora {

// Opens the meeting-session window, or brings the open one to the front (which
// keeps the completion it was opened with). The recording area provides it.
class SessionWindowOpener {
public:
    virtual ~SessionWindowOpener() = default;
    virtual void openSessionWindow(std::function<void(SessionResult)> completion) = 0;
};

} // namespace quillora
