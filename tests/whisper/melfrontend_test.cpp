/*
 * Verifies the mel spectrogram front end at three levels: the filter bank by itself, signals whose
 * result can be worked out by hand, and a full comparison with a numpy implementation. Audio is 16
 * kHz, with 160 samples per frame and 201 frequency bins 40 Hz apart. Filters and spectrograms are
 * both stored band by band, so a value is found at band * row length + column. The numpy
 * comparison exchanges raw float files in a temporary home and is skipped where numpy is not
 * installed.
 */
#include "referenceoracle.h"

#include <whisper/melfrontend.h>

#include <ml/threadpool.h>

#include <support/temphome.h>

#include <gtest/gtest.h>

#include <cmath>

namespace quillora::test {
namespace {

using whisper::MelFrontEnd;

TEST(MelFrontEndTest, FilterbankFollowsTheSlaneyScale)
{
    // The scale is linear up to 1000 Hz with 200/3 Hz per mel, which gives 15 there, and
    // logarithmic above.
    EXPECT_NEAR(MelFrontEnd::hzToMel(1000.0), 15.0, 1e-12);
    EXPECT_NEAR(MelFrontEnd::hzToMel(8000.0), 45.245640471924965, 1e-9);
    EXPECT_NEAR(MelFrontEnd::melToHz(MelFrontEnd::hzToMel(3456.0)), 3456.0, 1e-9);
    for (int mels : {80, 128}) {
        SCOPED_TRACE(mels);
        const MelFrontEnd front(mels);
        const auto &f = front.filters();
        ASSERT_EQ(f.size(), size_t(mels) * MelFrontEnd::kBins);
        const double melMax = MelFrontEnd::hzToMel(8000.0);
        for (int m = 0; m < mels; ++m) {
            // The band edges are mels + 2 points spaced evenly in mel from 0 to 8000 Hz. Band m
            // uses points m, m + 1 and m + 2, so each triangle begins at the centre of the one
            // before it.
            const double left = MelFrontEnd::melToHz(melMax * m / (mels + 1));
            const double centre = MelFrontEnd::melToHz(melMax * (m + 1) / (mels + 1));
            const double right = MelFrontEnd::melToHz(melMax * (m + 2) / (mels + 1));
            // The triangle peaks at the bin nearest its centre, at most 2/(right − left).
            int peak = 0;
            for (int b = 1; b < MelFrontEnd::kBins; ++b)
                if (f[size_t(m) * 201 + size_t(b)] > f[size_t(m) * 201 + size_t(peak)])
                    peak = b;
            EXPECT_LE(std::abs(peak * 40.0 - centre), 40.0) << m;
            // A triangle of area 1 is 2 / (right - left) high. Bins rarely fall exactly on the
            // tip, so this is an upper limit, with a little room for float rounding.
            EXPECT_LE(f[size_t(m) * 201 + size_t(peak)], 2.0 / (right - left) + 1e-7);
            // Slaney's area norm: the triangle integrates to 1 over Hz (a Riemann sum over 40 Hz bins).
            if (right - left > 200.0) {
                double area = 0;
                for (int b = 0; b < MelFrontEnd::kBins; ++b)
                    area += f[size_t(m) * 201 + size_t(b)] * 40.0;
                EXPECT_NEAR(area, 1.0, 0.02) << m;
            }
            for (int b = 0; b < MelFrontEnd::kBins; ++b) {
                const double hz = b * 40.0;
                // Outside its edges a filter must be exactly zero, not merely small.
                if (hz <= left || hz >= right) {
                    EXPECT_EQ(f[size_t(m) * 201 + size_t(b)], 0.f) << m << " " << b;
                }
            }
        }
    }
}

TEST(MelFrontEndTest, SilenceGivesMinusOneAndAHalfAndExactFrameCounts)
{
    ml::ThreadPool pool(2);
    const MelFrontEnd front(80);
    const std::vector<float> silence(MelFrontEnd::kWindowSamples, 0.f);
    const auto mel = front.compute(silence, pool);
    // 30 s of audio plus 30 s of padding: 6000 frames, of which 3000 are content.
    ASSERT_EQ(mel.size(), 80u * 6000u);
    for (float v : mel)
        ASSERT_FLOAT_EQ(v, -1.5f); // (log10(1e-10) + 4) / 4
    // Samples that do not fill a frame are dropped: 123 whole frames and 7 samples give 123, plus
    // 3000 frames of padding.
    EXPECT_EQ(MelFrontEnd::frameCount(160 * 123 + 7), 3123u);
    EXPECT_EQ(front.compute(std::vector<float>(16000, 0.f), pool).size(), 80u * 3100u);
}

TEST(MelFrontEndTest, APureToneLandsInItsBandAndTheFloorIsEightBelowTheMax)
{
    ml::ThreadPool pool(2);
    const MelFrontEnd front(80);
    const double hz = 2000.0;
    std::vector<float> tone(16000 * 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2 * M_PI * hz * double(i) / 16000.0));
    const auto mel = front.compute(tone, pool);
    const size_t frames = MelFrontEnd::frameCount(tone.size());
    // Frame 100 is centred one second into the two-second tone, well away from its start and from
    // the silent padding.
    const size_t frame = 100;
    int best = 0;
    for (int m = 1; m < 80; ++m)
        if (mel[size_t(m) * frames + frame] > mel[size_t(best) * frames + frame])
            best = m;
    // The band whose triangle covers 2 kHz most strongly.
    int expected = 0;
    // 2000 Hz falls exactly on bin 50 (50 * 40 Hz), so the filter weights at that bin tell which
    // band should win.
    for (int m = 1; m < 80; ++m)
        if (front.filters()[size_t(m) * 201 + 50] > front.filters()[size_t(expected) * 201 + 50])
            expected = m;
    EXPECT_EQ(best, expected);
    float maxValue = -100.f, minValue = 100.f;
    for (float v : mel) {
        maxValue = std::max(maxValue, v);
        minValue = std::min(minValue, v);
    }
    // The silent padding lies far below the tone and is raised to the floor. A distance of 8 in
    // log10 becomes 8 / 4 = 2 after scaling.
    EXPECT_FLOAT_EQ(minValue, maxValue - 2.f) << "clamped at max − 8 before (x + 4) / 4";
}

TEST(MelFrontEndTest, MatchesTheNumpyReference)
{
    if (!referenceOracleAvailable())
        GTEST_SKIP() << "python3 with numpy is not installed";
    TempHome home;
    ml::ThreadPool pool(2);
    // A chirp with a click: every band and the reflect-padded edges carry signal.
    std::vector<float> samples(16000 * 3 + 77);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 16000.0;
        // The phase grows with t squared, so the pitch at time t is 100 + 2400t: it climbs from
        // 100 Hz to about 7300 Hz at three seconds.
        samples[i] = float(0.3 * std::sin(2 * M_PI * (100.0 + 1200.0 * t) * t));
    }
    // This close to the start, the click also appears in the mirrored samples before the signal.
    samples[5] = 0.9f;
    for (int mels : {80, 128}) {
        SCOPED_TRACE(mels);
        const std::string in = home.path().toStdString() + "/samples.f32";
        const std::string out = home.path().toStdString() + "/mel.f32";
        writeFloats(in, samples);
        // Both rounds reuse the same two paths, so a failed second run must stop here before the
        // output of the first is read again.
        ASSERT_TRUE(runReferenceOracle({"mel", in, std::to_string(mels), out}));
        const auto expected = readFloats(out);
        const auto actual = MelFrontEnd(mels).compute(samples, pool);
        // The loop below indexes both arrays, so their sizes must agree first.
        ASSERT_EQ(actual.size(), expected.size());
        double worst = 0;
        for (size_t i = 0; i < actual.size(); ++i)
            worst = std::max(worst, double(std::abs(actual[i] - expected[i])));
        EXPECT_LT(worst, 2e-3);
    }
}

} // namespace
} // namespace quillora::test
