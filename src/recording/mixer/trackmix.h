#pragma once

#include "base/result.h"
#include "recording/mixer/audiomixertrack.h"
#include "recording/mixer/mixerror.h"

#include <QList>
#include <QString>

namespace quillora::AudioMixer {

// The sample rate of a mixed recording, and the units tracks are placed in.
constexpr int mixSampleRateHz = 48000;

// Mixes the tracks into one M4A file at `destination`, blocking: each track decoded to
// 48 kHz stereo and placed at its start's offset from the earliest start, all summed
// at their own level and clamped to full scale, then AAC-LC at 128 kbit/s. The file
// is as long as the latest track end. The destination is removed just before writing
// (and after a failed write), never when nothing is written; inputs are never touched.
Result<void, MixFailure> mixTracks(const QList<Track> &tracks, const QString &destination);

// A track's offset from the reference start, in samples of the mix.
long long mixOffsetSamples(HostTime start, HostTime reference);

} // namespace quillora::AudioMixer
