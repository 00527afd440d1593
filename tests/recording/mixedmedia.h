#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace quillora::test {

// Fixtures of the mixer's tests, made with the ffmpeg tool.

// A CAF capture file of 32-bit floats holding `amplitude` × sin(2π·f·t) in every
// channel (0 Hz for silence).
void writeToneCaf(const QString &path, double frequencyHz, double amplitude, double seconds, int channels = 2,
                  int sampleRateHz = 48000);
// A CAF file with no samples at all.
void writeEmptyCaf(const QString &path);
// An H.264 movie at 10 frames a second without sound, each frame's brightness telling
// its number (16 + 3 × n), with a key frame every 2.5 s; rotated by `rotationDegrees`
// through its display matrix when not 0.
void writeNumberedMovie(const QString &path, double seconds, int rotationDegrees = 0);
// An AAC sound file in M4A, as the mixer writes them.
void writeToneM4a(const QString &path, double seconds);

// What the tests read back of a mixed or combined file.
struct DecodedAudio {
    QString codecName;
    int profile = -1;
    int sampleRateHz = 0;
    int channelCount = 0;
    std::int64_t bitRate = 0;
    std::vector<float> samples; // interleaved, at the file's own rate

    long frameCount() const { return channelCount > 0 ? long(samples.size()) / channelCount : 0; }
    // The first frame from which any channel passes `threshold`; -1 when none does.
    long firstLoudFrame(float threshold) const;
    // The largest absolute sample of `channel` between two times.
    float peak(int channel, double fromSeconds, double toSeconds) const;
    // The frequency of a tone in `channel` between two times, from its zero crossings.
    double toneFrequencyHz(int channel, double fromSeconds, double toSeconds) const;
};
std::optional<DecodedAudio> decodeAudio(const QString &path);

struct FirstPicture {
    double seconds = 0; // when it is shown
    int frameNumber = -1; // from its brightness
};
std::optional<FirstPicture> firstShownPicture(const QString &path);

// Where a file's first packet of a kind is placed, in seconds.
std::optional<double> firstPacketSeconds(const QString &path, bool video);
// The payload of every packet of the first stream of a kind, in file order.
QList<QByteArray> packetPayloads(const QString &path, bool video);
// The rotation of the first video stream's display matrix; none without one.
std::optional<double> displayRotation(const QString &path);

} // namespace quillora::test
