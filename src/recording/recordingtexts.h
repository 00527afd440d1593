#pragma once

#include <QString>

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

} // namespace quillora::RecordingTexts
