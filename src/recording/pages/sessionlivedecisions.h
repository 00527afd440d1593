#pragma once

#include <QString>

#include <optional>

// What the session live page decides, as plain functions of what it shows.
namespace quillora::SessionLiveDecisions {

// "Capture" and its shortcut: a mirrored frame is shown and the session is live.
bool captureEnabled(bool hasSurface, bool live);
// Where the picture would be while there is none: "Recording audio" and "Show the
// Meeting Window…", or, once the mirrored window has closed, that it did and
// "Choose Window…".
QString pictureLine(bool windowClosed);
QString windowButtonTitle(bool windowClosed);
// The recording dot: opaque while live, dimmed while saving.
double dotOpacity(bool live);

// The stop button: "Save Notes" once the recording failed, else "Stop".
struct StopButton {
    QString title;
    QString symbol;
};
StopButton stopButton(bool recordingFailed);

// When a note began: set to `elapsed` when the field goes from empty to not empty,
// none when it becomes empty, kept otherwise. Emptiness is of the raw text, so a
// first space starts the timing.
std::optional<double> draftStartedAtAfterEdit(const QString &before, const QString &after,
                                              std::optional<double> startedAt, double elapsed);

} // namespace quillora::SessionLiveDecisions
