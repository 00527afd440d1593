#pragma once

#include "base/result.h"
#include "recording/hostclock.h"
#include "recording/mixer/mixerror.h"

#include <QString>

namespace quillora::AudioMixer {

// Lays a recorded window movie over a recording's mixed sound in one QuickTime movie at
// `destination`, blocking. Packets are copied, never re-encoded: the movie's first
// video stream and the sound's first audio stream. The sound goes in whole at 0; the
// picture is moved by the difference of the two start times (rounded to 1/600 s):
// later when it started after the sound, or, when it started before, its lead is
// hidden so playback starts at the frame shown at the lead. The movie's display matrix
// is kept. The destination is removed just before writing (and after a failed write);
// inputs are never touched.
Result<void, MixFailure> combineMovie(const QString &video, HostTime videoStartHostTime, const QString &audio,
                                      HostTime audioStartHostTime, const QString &destination);

} // namespace quillora::AudioMixer
