/*
 * Builds the recording area's messages as functions that keep no state: some return a fixed
 * sentence, others fill in names, codes or reasons handed to them. The texts fit together by their
 * shape. A capitalised one stands as a sentence, one that starts in lower case is a fragment to be
 * set inside another (windowClosed goes after couldntShowWindow's colon), and one that starts with
 * a space is appended to a message already built. Changing a capital, a full stop or a leading
 * space here therefore changes how the joined sentence reads.
 */
#include "recording/recordingtexts.h"

#include <QFileInfo>

namespace quillora::RecordingTexts {

QString noMicrophone() { return QStringLiteral("No microphone is available. Plug one in, or turn off “Your microphone”."); }

QString systemAudioBlocked()
{
    return QStringLiteral("The computer's sound can't be recorded: the sound server refused, or it has no output device. "
                          "— Check that PulseAudio or PipeWire is running with an output, then try again.");
}

QString couldntStartRecording(const QString &stage, int status)
{
    // Each arg call fills the lowest-numbered marker left, so the stage must come first: stage
    // "open" and status 5 give "Couldn't start recording (open, error 5)."
    return QStringLiteral("Couldn't start recording (%1, error %2).").arg(stage).arg(status);
}

QString captureFileNotCreated(const QString &fileName, const QString &reason)
{
    // Both strings go into one arg call, which fills the markers in a single pass. A file named
    // "take %2.wav" thus keeps its "%2"; with two chained calls the reason would be put inside the
    // name.
    return QStringLiteral("The capture file “%1” couldn't be created (%2).").arg(fileName, reason);
}

QString captureFileNotWritten(const QString &fileName, const QString &reason)
{
    return QStringLiteral("“%1” couldn't be written: %2").arg(fileName, reason);
}

QString nothingRecorded() { return QStringLiteral("Nothing was recorded."); }
QString audioExporterNotCreated() { return QStringLiteral("Couldn't create the audio exporter."); }
QString audioExportFailed() { return QStringLiteral("Audio export failed."); }
QString videoOrAudioTrackMissing() { return QStringLiteral("The video or audio track is missing."); }
QString videoEndedBeforeAudio() { return QStringLiteral("The video ended before the audio began."); }
QString videoExporterNotCreated() { return QStringLiteral("Couldn't create the video exporter."); }
QString videoExportFailed() { return QStringLiteral("Video export failed."); }

QString exportFailedBecause(const QString &reason)
{
    // An empty reason gives an empty string, which a caller can test for to use a general message
    // instead. The check must stay ahead of the access to the first character below, which an
    // empty string doesn't have.
    if (reason.isEmpty())
        return {};
    QString sentence = reason;
    sentence[0] = sentence[0].toUpper();
    // A full stop is added only when none is there: "disk full" becomes "Disk full." and "No space
    // left." stays as it is. Other closing marks don't count, so "Failed!" becomes "Failed!."
    return sentence.endsWith(u'.') ? sentence : sentence + u'.';
}

// A fragment without capital or full stop, because sessionVideoNotRecorded sets it in brackets:
// "Video can't be recorded (the H.264 encoder isn't installed) — recording audio only."
QString videoEncoderMissing() { return QStringLiteral("the H.264 encoder isn't installed"); }

QString videoSizeRefused(int width, int height, const QString &reason)
{
    // The numbers are filled in first and the free text last, so a "%1" inside the reason is never
    // taken for a marker. Width 1280 and height 720 read as "1280 × 720 pixels".
    return QStringLiteral("the H.264 encoder refused %1 × %2 pixels: %3").arg(width).arg(height).arg(reason);
}

QString movieWriterNotMade(const QString &reason)
{
    // Joined with + rather than arg, so percent signs in the reason pass through untouched.
    return QStringLiteral("the movie writer couldn't be made: ") + reason;
}

QString mirroringNeedsX11()
{
    // A complete message, unlike the window reasons further down, so it is shown by itself and not
    // after couldntShowWindow's colon.
    return QStringLiteral("Quillora can't show other windows in this desktop session. — Mirroring a window needs an "
                          "X11 session; recording sound works as usual.");
}

QString windowPickerTitle() { return QStringLiteral("Choose a Window"); }
QString windowPickerHeading() { return QStringLiteral("Choose the window to show in Quillora"); }
QString noWindowsToPick() { return QStringLiteral("No other program has a window open."); }

QString xServerUnreachable(const QString &display, int xcbError)
{
    return QStringLiteral("no X server answers at the display “%1” (xcb error %2)").arg(display).arg(xcbError);
}

QString xScreenMissing(int screen) { return QStringLiteral("the X server has no screen %1").arg(screen); }
QString compositeMissing() { return QStringLiteral("the X server lacks the Composite extension"); }
QString windowClosed() { return QStringLiteral("the window has closed"); }

QString windowColoursUnreadable(int depth)
{
    // "its" refers to the window named by couldntShowWindow, so the whole reads "Couldn't show
    // that window: its colours can't be read (depth 8)".
    return QStringLiteral("its colours can't be read (depth %1)").arg(depth);
}

QString windowNotShared(int errorCode)
{
    return QStringLiteral("the X server wouldn't share its pixels (error %1)").arg(errorCode);
}

QString noMemoryForFrames() { return QStringLiteral("there isn't enough memory for its frames"); }

// Adds no full stop of its own: the message ends exactly as the reason does.
QString couldntShowWindow(const QString &reason) { return QStringLiteral("Couldn't show that window: ") + reason; }

QString chooseSomethingToRecord() { return QStringLiteral("Choose at least one thing to record."); }

// Linux desktops ask no permission for a sound source outside sandboxed packaging,
// so this shows only when the access step is refused by other means.
QString microphoneAccessRefused()
{
    return QStringLiteral("Quillora doesn't have microphone access. Allow it in System Settings → Privacy & Security → "
                          "Microphone, or turn off “Your microphone”.");
}

QString recordingFolderNotCreated(const QString &path, const QString &reason)
{
    return QStringLiteral("The recording's folder “%1” couldn't be created (%2).").arg(path, reason);
}

QString recordingsFolderNotCreated(const QString &path)
{
    return QStringLiteral("The recordings folder “%1” couldn't be created.").arg(path);
}

QString notSaving(const QString &writeError)
{
    // The error sits in brackets in mid-sentence, so it should be a fragment, as callStreamEnded
    // and micStreamEnded give: "Recording isn't being saved (the sound server ended the recording
    // of the call: …). Stop and start again."
    return QStringLiteral("Recording isn't being saved (") + writeError + QStringLiteral("). Stop and start again.");
}

QString noAudioReaching()
{
    return QStringLiteral(
        "No audio is reaching the recording. Check that the call is playing sound and your microphone is connected.");
}

QString soundServerLost(const QString &time)
{
    // The time arrives already formatted and is inserted as it is. The text promises that the
    // earlier sound is kept, so the captured data must survive until Stop is pressed.
    return QStringLiteral("The sound server stopped, so the recording stopped at %1. What was recorded until then "
                          "is kept — press Stop to save it.")
        .arg(time);
}

QString callStreamEnded(const QString &reason)
{
    return QStringLiteral("the sound server ended the recording of the call: %1").arg(reason);
}

QString micStreamEnded(const QString &reason)
{
    return QStringLiteral("the sound server ended the recording of your microphone: %1").arg(reason);
}

// A reason that ends in a full stop, as exportFailedBecause makes it, lets rawAudioKept or
// rawAudioStillIn follow as a sentence of its own.
QString couldntSave(const QString &reason) { return QStringLiteral("Couldn't save the recording: ") + reason; }

QString rawAudioKept(const QStringList &names)
{
    // The leading space separates this from the message it is appended to. Names "a.wav" and
    // "b.wav" give "(a.wav, b.wav)"; an empty list would leave bare brackets, so there should be
    // at least one name.
    return QStringLiteral(" The raw audio was kept in Quillora's recordings folder (") + names.join(QStringLiteral(", "))
        + QStringLiteral(").");
}

QString rawAudioStillIn(const QString &folder)
{
    // Starts with a space for the same reason as rawAudioKept, so the two can follow one another.
    return QStringLiteral(" The raw audio is still in “") + folder + QStringLiteral("”.");
}

QString recordingLawsNotice()
{
    return QStringLiteral("Recording laws differ by country and state — some require everyone's permission. Let the "
                          "people on the call know you're recording.");
}

QString recordingsStayHere() { return QStringLiteral("Recordings stay on this computer. Nothing is uploaded."); }

QString micSilentPickAnother()
{
    return QStringLiteral("Your microphone is silent. If the microphone is built into a closed laptop lid, it is "
                          "off — pick another microphone above.");
}

QString recordingsStayOnThisComputer() { return QStringLiteral("Recordings stay on this computer."); }

QString joinTheUsualWay()
{
    return QStringLiteral(
        "Or join the usual way. Quillora never joins the meeting — it records what your computer plays.");
}

QString micSilentChooseAnother()
{
    return QStringLiteral("If the microphone is built into a closed laptop lid, it is off. Choose another microphone "
                          "before your next session.");
}

QString notAMeetingLink() { return QStringLiteral("That doesn't look like a meeting link."); }

QString linkNotOpened()
{
    return QStringLiteral("The link couldn't be opened: no browser or meeting app on this computer opens it. Copy it "
                          "and open it where you join meetings.");
}

QString linkCopied() { return QStringLiteral("Link copied — paste it into your browser or meeting app."); }

QString recordingSavedAs(const QString &path)
{
    // Shows the last part of the path alone: "/home/me/Recordings/Call.mov" gives “Call.mov”. This
    // works on the text of the path, so the file is not looked up.
    return QStringLiteral("Saved as “%1” in the recordings folder.").arg(QFileInfo(path).fileName());
}
QString zoomIDTooShort() { return QStringLiteral("A Zoom meeting ID has 9–11 digits."); }
QString teamsIDMissing() { return QStringLiteral("Enter the Teams meeting ID from your invitation."); }

QString sessionVideoNotRecorded(const QString &reason)
{
    return QStringLiteral("Video can't be recorded (%1) — recording audio only.").arg(reason);
}

QString chooseMeetingWindowFirst() { return QStringLiteral("Choose the meeting window first to capture screenshots."); }
QString meetingWindowClosedWhileRecording()
{
    return QStringLiteral("The meeting window closed — the movie stops here; the sound goes on.");
}

QString meetingWindowClosed() { return QStringLiteral("The meeting window closed."); }

QString pictureCovers(const QString &shown, const QString &total)
{
    // Both lengths come as finished text, in the order shown then total: "0:34" and "1:10" give
    // "for 0:34 of the 1:10".
    return QStringLiteral("The meeting window was in the movie for %1 of the %2; it closed, and the rest is sound "
                          "only.")
        .arg(shown, total);
}

QString recordingNotSaved() { return QStringLiteral("The recording couldn't be saved."); }

QString couldntCombineVideo(const QString &reason)
{
    // States that the audio was saved, so it is true only once the sound file is in place.
    return QStringLiteral("Couldn't combine the video (%1); saved the audio instead.").arg(reason);
}

QString couldntSaveNotes(const QString &reason) { return QStringLiteral("Couldn't save the notes: ") + reason; }

QString leftMovieOfLength(const QString &length)
{
    // A noun phrase, made to fit after "It holds" in unsavedSessionHolds: "It holds a 0:34 video
    // of the meeting window."
    return QStringLiteral("a %1 video of the meeting window").arg(length);
}

QString sessionNotSaved(const QString &name) { return QStringLiteral("“%1” wasn't saved").arg(name); }

QString unsavedSessionHolds(const QString &contents)
{
    // The contents are followed by a full stop here, so they must not bring one.
    return QStringLiteral("Quillora closed while it was being recorded. It holds %1. Save it to your library as a "
                          "session, or discard it?")
        .arg(contents);
}

QString videoStillAt(const QString &path) { return QStringLiteral(" The video is still at “%1”.").arg(path); }
// The star is written as an escape, U+2B50, and is part of the note's text.
QString keyMomentNote() { return QStringLiteral("\u2B50 Key moment"); }
QString sessionSaved() { return QStringLiteral("Session saved to your library"); }

QString wantFileToo(const QString &kind)
{
    return QStringLiteral("Want the %1 file too? Save a copy anywhere — or later via Export → Recording File.").arg(kind);
}

} // namespace quillora::RecordingTexts
