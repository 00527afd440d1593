#pragma once

#include "export/exportfeedback.h"

#include <QString>

#include <optional>

namespace quillora {

// What the saved-session summary tells.
struct SessionSummaryFacts {
    double elapsedSeconds = 0;
    QString recording; // the saved file's path
    bool hasAudio = false;
    int notes = 0;       // note items; marks are not counted here
    int screenshots = 0;
    int keyMoments = 0;
    QString error; // the session's last message; empty for none
    // Of a movie whose window went during it: how long it shows the window.
    std::optional<double> pictureSeconds;
};

// The alert shown over the main window once a session is saved: "Done", and with
// sound "Save a Copy…" (button 1).
Alert sessionSummary(const SessionSummaryFacts &facts);

} // namespace quillora
