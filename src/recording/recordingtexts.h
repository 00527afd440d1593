#pragma once

#include <QString>
#include <QStringList>

// Every sentence the recording area shows, in one place, so a rewording is one change.
namespace quillora::RecordingTexts {

// CaptureError: no microphone to record.
QString noMicrophone();
// CaptureError: the sound server refused to let the computer's sound be recorded, or
// has nothing to record it from.
QString systemAudioBlocked();
// CaptureError: any other failed step, with its stage and the server's status.
QString couldntStartRecording(const QString &stage, int status);

// A capture file that could not be made or written, with the file's name and the
// system's reason.
QString captureFileNotCreated(const QString &fileName, const QString &reason);
QString captureFileNotWritten(const QString &fileName, const QString &reason);

// The mixer: nothing to mix, and what failed while making the recording's files.
QString nothingRecorded();
QString audioExporterNotCreated();
QString audioExportFailed();
QString videoOrAudioTrackMissing();
QString videoEndedBeforeAudio();
QString videoExporterNotCreated();
QString videoExportFailed();
// An export that failed for a reason of the system or of FFmpeg, as a sentence.
QString exportFailedBecause(const QString &reason);

// The mirror's movie writer: why a movie can't be recorded, as the words in
// "Video can't be recorded (…)".
QString videoEncoderMissing();
QString videoSizeRefused(int width, int height, const QString &reason);
QString movieWriterNotMade(const QString &reason);

// Mirroring a window: why no window can be picked on this desktop, the picker's own
// words, and why one window's frames can't be read, as the words after
// "Couldn't show that window: ".
QString mirroringNeedsX11();
QString windowPickerTitle();
QString windowPickerHeading();
QString noWindowsToPick();
QString xServerUnreachable(const QString &display, int xcbError);
QString xScreenMissing(int screen);
QString compositeMissing();
QString windowClosed();
QString windowColoursUnreadable(int depth);
QString windowNotShared(int errorCode);
QString noMemoryForFrames();
// The mirror's failure to start a window's stream, with the reason above.
QString couldntShowWindow(const QString &reason);

// The session recorder.
QString chooseSomethingToRecord();
QString microphoneAccessRefused();
QString recordingFolderNotCreated(const QString &path, const QString &reason);
QString recordingsFolderNotCreated(const QString &path);
QString notSaving(const QString &writeError);
QString noAudioReaching();
// The sound server ended every capture (it went away): the recording stopped at
// `time`, and what came before is kept for the stop.
QString soundServerLost(const QString &time);
// What `notSaving` says when the server ended one capture's stream alone.
QString callStreamEnded(const QString &reason);
QString micStreamEnded(const QString &reason);
QString couldntSave(const QString &reason);
// Said after `couldntSave` when raw capture files were kept in the recordings folder.
QString rawAudioKept(const QStringList &names);
// Said last when raw audio could not be moved out of its temporary folder.
QString rawAudioStillIn(const QString &folder);

// The notice before the first recording, and the hints the recording views show.
QString recordingLawsNotice();
QString recordingsStayHere();
QString micSilentPickAnother();
QString recordingsStayOnThisComputer();
QString joinTheUsualWay();
QString micSilentChooseAnother();

// The meeting session: joining it.
QString notAMeetingLink();
// Nothing on this computer opened a meeting's address; then, once it was copied.
QString linkNotOpened();
QString linkCopied();
// The compact recorder's line once a stop saved the recording as `path`.
QString recordingSavedAs(const QString &path);
QString zoomIDTooShort();
QString teamsIDMissing();
// The meeting session.
QString sessionVideoNotRecorded(const QString &reason);
QString chooseMeetingWindowFirst();
// The mirrored window has gone: on the live page, where the movie stops and the sound
// goes on, and on the setup page.
QString meetingWindowClosedWhileRecording();
QString meetingWindowClosed();
// The summary of a session whose window went: how much of its `total` has pictures.
QString pictureCovers(const QString &shown, const QString &total);
QString recordingNotSaved();
QString couldntCombineVideo(const QString &reason);
QString couldntSaveNotes(const QString &reason);
// The offer of a recording a killed run left: its name, then what it holds ("its
// sound, 1 note and 2 screenshots").
QString sessionNotSaved(const QString &name);
QString unsavedSessionHolds(const QString &contents);
// What the offer names of a window's movie of `length` ("0:34").
QString leftMovieOfLength(const QString &length);
// Said last when a movie the session kept could not be moved out of the temporary folder.
QString videoStillAt(const QString &path);
// A key moment among the session's notes.
QString keyMomentNote();
// The saved-session summary: its message, and the offer of a copy of the file of `kind`.
QString sessionSaved();
QString wantFileToo(const QString &kind);

} // namespace quillora::RecordingTexts
