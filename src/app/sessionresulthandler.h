#pragma once

#include "recording/session/sessionresult.h"
#include "export/exportfeedback.h"
#include "player/playerviewmodel.h"
#include "store/appdatabase.h"

#include <cstdint>
#include <functional>

namespace quillora {

// What the main window does with a saved meeting session: the recording becomes
// the open, paused item; the session's notes are stored at their times with one
// creation time; transcription starts when the recording has sound; and the
// screenshots become captured frames, stored one after another through the
// model's capture service without AI, the list read back once they all are.
// A recording that did not reach the library is said so in an alert, and nothing
// is stored on it; other failures lose only the note or frame concerned and are
// not reported. GUI thread.
struct SessionResultHandler {
    PlayerViewModel &viewModel;
    AppDatabase &database;
    // Starts transcription of the open item.
    std::function<void()> transcribe;
    // The current time in whole Unix seconds.
    std::function<std::int64_t()> now;
    // Where the alert goes: the main window's.
    ExportFeedback &feedback;

    void operator()(const SessionResult &result) const;
};

} // namespace quillora
