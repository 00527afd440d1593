/*
 * Stateless choices of text, symbol, opacity and note timing, each worked out from its arguments
 * alone.
 */
#include "recording/pages/sessionlivedecisions.h"

#include "recording/recordingtexts.h"

namespace quillora::SessionLiveDecisions {

bool captureEnabled(bool hasSurface, bool live) { return hasSurface && live; }

QString pictureLine(bool windowClosed)
{
    return windowClosed ? RecordingTexts::meetingWindowClosedWhileRecording() : QStringLiteral("Recording audio");
}

QString windowButtonTitle(bool windowClosed)
{
    return windowClosed ? QStringLiteral("Choose Window…") : QStringLiteral("Show the Meeting Window…");
}

double dotOpacity(bool live) { return live ? 1.0 : 0.3; }

StopButton stopButton(bool recordingFailed)
{
    if (recordingFailed)
        return {QStringLiteral("Save Notes"), QStringLiteral("square.and.arrow.down")};
    return {QStringLiteral("Stop"), QStringLiteral("stop.circle")};
}

std::optional<double> draftStartedAtAfterEdit(const QString &before, const QString &after,
                                              std::optional<double> startedAt, double elapsed)
{
    // Tested first, so empty to empty also gives none. Typing "a" at 12.5 gives 12.5, going on to
    // "ab" at 14 keeps 12.5, and clearing the field gives none.
    if (after.isEmpty())
        return std::nullopt;
    if (before.isEmpty())
        return elapsed;
    return startedAt;
}

} // namespace quillora::SessionLiveDecisions
