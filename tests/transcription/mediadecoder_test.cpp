/*
 * Decodes small media files made on the spot with ffmpeg and checks what comes out: length,
 * loudness, pitch, duration and errors. Expected values are worked out from the generated signal
 * rather than stored, and two helpers reduce the samples to the numbers that are compared. Files
 * live in the temporary home of the fixture, so a test makes its file first and then decodes it.
 */
#include "generatedmedia.h"
#include "support/temphome.h"
#include "transcription/mediadecoder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillora {
namespace {

using test::generateMedia;

// Sums in double, as adding tens of thousands of small squares in float would lose precision.
// Needs at least one sample: an empty vector gives 0 / 0.
double rms(const std::vector<float> &samples)
{
    double sum = 0;
    for (float sample : samples)
        sum += double(sample) * sample;
    return std::sqrt(sum / samples.size());
}

// Adds 1 for each neighbouring pair with differing signs; zero counts as positive. Fewer than two
// samples give 0.
int signChanges(const std::vector<float> &samples)
{
    int changes = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        changes += (samples[i - 1] < 0) != (samples[i] < 0);
    return changes;
}

class MediaDecoderTest : public test::TempHomeTest {
protected:
    QString file(const QString &name) const { return home.path() + '/' + name; }
};

// lavfi's sine has amplitude 1/8, so one channel of it has an RMS of 0.125 / √2.
TEST_F(MediaDecoderTest, StereoAt44kBecomesMonoAt16kWithChannelsAveraged)
{
    struct Case {
        const char *name;
        const char *pan;
        double expectedRms;
    };
    // A mean of the channels gives 0.088 for both.wav and, with the right channel silent, half
    // that, 0.044, for left.wav. A sum, or a pick of one channel, would miss at least one of the
    // two.
    const Case cases[] = {
        {"both.wav", "pan=stereo|c0=c0|c1=c0", 0.125 / std::sqrt(2.0)},
        {"left.wav", "pan=stereo|c0=c0|c1=0*c0", 0.125 / std::sqrt(2.0) / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.name);
        generateMedia(path, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-af", c.pan,
                             "-c:a", "pcm_s16le"});
        const auto decoded = MediaDecoder::decodeAll(path);
        ASSERT_TRUE(decoded.ok()) << decoded.error().description().toStdString();
        // 3 s × 16 000 Hz: the resampler's filter tail is not left hanging on the end.
        EXPECT_EQ(decoded->size(), 48000u);
        EXPECT_NEAR(rms(*decoded), c.expectedRms, 0.002);
        // 440 Hz crosses zero 880 times a second whatever the rate, if the rate is right.
        EXPECT_NEAR(signChanges(*decoded), 3 * 880, 4);

        const auto duration = MediaDecoder::readDurationSeconds(path);
        ASSERT_TRUE(duration.ok());
        EXPECT_NEAR(*duration, 3.0, 1e-3);
    }
}

TEST_F(MediaDecoderTest, CompressedAudioDecodesToAboutItsLength)
{
    const QString path = file("tone.m4a");
    generateMedia(path, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:a",
                         "aac"});
    const auto decoded = MediaDecoder::decodeAll(path);
    ASSERT_TRUE(decoded.ok()) << decoded.error().description().toStdString();
    // AAC adds encoder priming and a padded last frame: at most two 1024-sample
    // frames at 44.1 kHz, about 743 samples at 16 kHz.
    EXPECT_GE(decoded->size(), 32000u);
    EXPECT_LE(decoded->size(), 32000u + 743u);
    // A failed reading becomes 0 and so fails the check. The 0.05 s leaves room for the same two
    // AAC frames, about 0.046 s.
    EXPECT_NEAR(MediaDecoder::readDurationSeconds(path).valueOr(0), 2.0, 0.05);
}

TEST_F(MediaDecoderTest, StreamingStopsWhenTheSinkSaysSo)
{
    const QString path = file("long.wav");
    test::generateSilentWav(path, 20);
    int runs = 0;
    // Refuses the first run it gets; a stop asked for by the sink still counts as success, and no
    // second run may follow.
    const auto decoded = MediaDecoder::decode(path, [&runs](std::span<const float>) {
        ++runs;
        return false;
    });
    EXPECT_TRUE(decoded.ok());
    EXPECT_EQ(runs, 1);
}

TEST_F(MediaDecoderTest, FilesWithoutReadableAudioGiveTheirOwnErrors)
{
    const QString text = file("notes.txt");
    test::writeFile(text, "These are my lecture notes, not a recording.\n");
    const QString silentVideo = file("picture-only.mp4");
    generateMedia(silentVideo, {"-f", "lavfi", "-i", "testsrc=duration=1:size=64x64:rate=5", "-c:v", "libx264",
                                "-pix_fmt", "yuv420p"});

    struct Case {
        QString path;
        MediaError::Kind kind;
        const char *nameInDescription;
    };
    // A file that cannot be read as media and one that does not exist share the Open kind; a video
    // without sound does open and gives NoAudio.
    const Case cases[] = {
        {text, MediaError::Kind::Open, "notes.txt"},
        {file("missing.wav"), MediaError::Kind::Open, "missing.wav"},
        {silentVideo, MediaError::Kind::NoAudio, "picture-only.mp4"},
        // Read as a file name, never as a network address.
        {QStringLiteral("http://127.0.0.1:9/stream.wav"), MediaError::Kind::Open, "stream.wav"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto decoded = MediaDecoder::decodeAll(c.path);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().kind, c.kind);
        EXPECT_TRUE(decoded.error().description().contains(QString::fromUtf8(c.nameInDescription)))
            << decoded.error().description().toStdString();
    }
    EXPECT_FALSE(MediaDecoder::readDurationSeconds(text).ok());
}

} // namespace
} // namespace quillora
