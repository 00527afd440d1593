#pragma once

#include "base/result.h"
#include "recording/hostclock.h"
#include "recording/mixer/audiomixertrack.h"
#include "recording/mixer/mixerror.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

// Turns a recording's capture files into finished media. Both operations do their
// FFmpeg work on a worker thread and come back to the caller's thread, so a long mix
// never stalls the window; neither keeps anything between calls nor can be stopped
// once started.
namespace quillora::AudioMixer {

// The capture files on one timeline, each at the moment its first buffer was heard,
// as one M4A file at `destination` (see trackmix.h). An empty list, or one whose files
// hold no sound, gives `nothingRecorded` and leaves the destination alone.
QCoro::Task<Result<void, MixFailure>> mix(QList<Track> tracks, QString destination);

// A window movie laid over the mixed sound of the same session as one QuickTime movie
// at `destination` (see moviecombine.h). `audioStartHostTime` is what the sound's time
// 0 stands for: the earliest start of the tracks that were mixed.
QCoro::Task<Result<void, MixFailure>> combine(QString video, HostTime videoStartHostTime, QString audio,
                                              HostTime audioStartHostTime, QString destination);

} // namespace quillora::AudioMixer
