#pragma once

#include "recording/hostclock.h"

#include <QString>

// The mixer of a recording's capture files (audiomixer.h); this record is what a
// capture hands it.
namespace quillora::AudioMixer {

// One capture file and the host time its first sample was heard: the file's time 0.
// A capture that received no buffer makes no track, so every track has a real start.
struct Track {
    QString path;
    HostTime startHostTime = 0;

    bool operator==(const Track &) const = default;
};

} // namespace quillora::AudioMixer
