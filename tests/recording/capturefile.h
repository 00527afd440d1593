#pragma once

#include "recording/hostclock.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillora::test {

// A capture file read back with libavformat: its codec's name, rate, channels and
// every sample, interleaved.
struct CaptureFileContents {
    QString codecName;
    QString containerName;
    int sampleRateHz = 0;
    int channelCount = 0;
    std::vector<float> samples;

    long frameCount() const { return channelCount > 0 ? long(samples.size()) / channelCount : 0; }
    double seconds() const { return sampleRateHz > 0 ? double(frameCount()) / sampleRateHz : 0; }
};

// Fails the calling test and gives none when the file cannot be read as 32-bit floats.
std::optional<CaptureFileContents> readCaptureFile(const QString &path);

// The span in seconds from the file's start during which the first channel's level
// (over 10 ms windows) passes `threshold`; none when it never does.
struct LoudSpan {
    double startSeconds = 0;
    double endSeconds = 0;
};
std::optional<LoudSpan> loudSpan(const CaptureFileContents &contents, float threshold);
// The frequency of a tone in the first channel within `span`, from its zero crossings.
double toneFrequencyHz(const CaptureFileContents &contents, const LoudSpan &span);

// Threads of this process whose name begins with `prefix`, and open descriptors of
// `path`: what a capture leaves behind.
int threadsNamed(const QString &prefix);
int openDescriptorsOf(const QString &path);

} // namespace quillora::test
