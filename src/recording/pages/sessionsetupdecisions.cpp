/*
 * Pure functions that turn the mirror's state, the chosen join service and the typed text into
 * titles, hints, tones and choices. They keep nothing between calls, so the presenter passes in
 * current values each time and maps the returned enums to its own. The picker test and the save
 * format choice work as a pair: one lets a format open the picker, the other lets the mirror's
 * state set the format.
 */
#include "recording/pages/sessionsetupdecisions.h"

#include "base/trimming.h"
#include "recording/recordingtexts.h"
#include "recording/session/meetinghost.h"
#include "ui/keytext.h"

namespace quillora::SessionSetupDecisions {

bool linkCanOpen(const QString &link) { return !trimHorizontalWhitespace(link).isEmpty(); }

bool meetingIdCanOpen(const QString &meetingID) { return !MeetingHost::meetingIDDigits(meetingID).isEmpty(); }

QString windowButtonTitle(WindowMirror::State state)
{
    return state == WindowMirror::State::mirroring ? QStringLiteral("Choose a Different Window…")
                                                   : QStringLiteral("Choose Meeting Window…");
}

WindowStatus windowStatus(WindowMirror::State state, const QString &failureText)
{
    switch (state) {
    case WindowMirror::State::idle:
        return {QStringLiteral("Optional — skip for audio only"), Tone::secondary};
    case WindowMirror::State::picking:
        return {QStringLiteral("Click the meeting window…"), Tone::secondary};
    case WindowMirror::State::mirroring:
        return {QStringLiteral("Showing"), Tone::success};
    case WindowMirror::State::closed:
        return {RecordingTexts::meetingWindowClosed(), Tone::failure};
    case WindowMirror::State::failed:
        return {failureText, Tone::failure};
    }
    // No default above, so a compiler can warn when a new state lacks its case; this return only
    // serves a value outside the enum.
    return {};
}

QString saveHint(WindowMirror::State state, bool videoChosen)
{
    // The chosen format counts only once a window is mirrored: with video chosen but the picker
    // still open, the hint still asks for a window.
    if (state != WindowMirror::State::mirroring)
        return QStringLiteral("Choose “Video + audio” or the meeting window above to also save video.");
    return videoChosen ? QStringLiteral("Video of the meeting window + audio · about 0.3–0.6 GB per hour.")
                       : QStringLiteral("Audio only · about 30–60 MB per hour. Screenshots still work.");
}

JoinLine joinLine(bool teamsChosen, bool teamsJoinHint, bool passcodeCopied)
{
    // The Teams line wins when a passcode was copied too; a Teams hint left set while another
    // service is chosen is passed over.
    if (teamsChosen && teamsJoinHint)
        return JoinLine::teams;
    return passcodeCopied ? JoinLine::passcodeCopied : JoinLine::none;
}

QString passcodeCopiedLine(bool zoomChosen)
{
    // Both markers are filled in one arg() call, so a percent sign in the key's text is not taken
    // for a marker.
    return QStringLiteral("Passcode copied — paste it (%1) if %2 asks.")
        .arg(keyText(u"⌘V"), zoomChosen ? QStringLiteral("Zoom") : QStringLiteral("Teams"));
}

QString teamsIdButtonTitle(const QString &meetingID) { return QStringLiteral("ID ") + meetingID + QStringLiteral(" ⧉"); }

bool videoChoiceOpensPicker(WindowMirror::State state)
{
    return state == WindowMirror::State::idle || state == WindowMirror::State::closed
        || state == WindowMirror::State::failed;
}

std::optional<SaveFormatChoice> saveFormatForMirrorState(WindowMirror::State state)
{
    switch (state) {
    case WindowMirror::State::mirroring:
        return SaveFormatChoice::video;
    case WindowMirror::State::idle:
    case WindowMirror::State::closed:
    case WindowMirror::State::failed:
        return SaveFormatChoice::audio;
    case WindowMirror::State::picking:
        // No value means the format stays as it is. Choosing video is what opens the picker, so
        // answering audio here would undo that choice at once.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace quillora::SessionSetupDecisions
