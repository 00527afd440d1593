#pragma once

#include "recording/mirror/windowmirror.h"

#include <QString>

#include <optional>

// What the session setup page decides, as plain functions of what it shows.
namespace quillora::SessionSetupDecisions {

// "Open" beside the link: the link holds more than spaces and tabs (a line break counts).
bool linkCanOpen(const QString &link);
// "Open" beside the meeting ID: the ID holds a decimal digit of any script, the
// digits the join counts.
bool meetingIdCanOpen(const QString &meetingID);

// Step 2's button: "Choose a Different Window…" while a window is mirrored.
QString windowButtonTitle(WindowMirror::State state);

// How a line of the page is coloured.
enum class Tone {
    secondary, // the secondary text colour
    success,   // green, with a check mark
    failure,   // red
};
struct WindowStatus {
    QString text;
    Tone tone = Tone::secondary;
};
// Step 2's status beside the button, for each state of the mirror.
WindowStatus windowStatus(WindowMirror::State state, const QString &failureText);

// Step 3's hint on what is saved and how large it gets.
QString saveHint(WindowMirror::State state, bool videoChosen);

// The line under the meeting ID: the Teams line, or the passcode line, or none.
enum class JoinLine { none, teams, passcodeCopied };
JoinLine joinLine(bool teamsChosen, bool teamsJoinHint, bool passcodeCopied);
// "Passcode copied — paste it (Ctrl+V) if Zoom asks." ("Teams" unless Zoom is chosen).
QString passcodeCopiedLine(bool zoomChosen);
// The Teams line's ID button: "ID " and the ID as typed, then "⧉".
QString teamsIdButtonTitle(const QString &meetingID);

// Whether choosing "Video + audio" opens the window picker: only while no window is
// mirrored or being picked.
bool videoChoiceOpensPicker(WindowMirror::State state);
// The save format a change of the mirror's state chooses: video once mirroring,
// audio once idle or failed, nothing while picking.
enum class SaveFormatChoice { video, audio };
std::optional<SaveFormatChoice> saveFormatForMirrorState(WindowMirror::State state);

} // namespace quillora::SessionSetupDecisions
