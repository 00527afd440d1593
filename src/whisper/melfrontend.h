#pragma once

#include <ml/kernels/poolgemm.h>

#include <cstddef>
#include <span>
#include <vector>

namespace quillora::ml {
class ThreadPool;
}

namespace quillora::whisper {

// Whisper's log-mel spectrogram: 25 ms periodic-Hann frames every 10 ms over the
// reflect-padded signal, power spectrum, Slaney mel filterbank (computed here,
// not loaded), log10 clamped to 8 below the maximum, then (x + 4) / 4. The
// transform and the filterbank are products on the engine's own pool, so the
// front end leaves no BLAS threads spinning on the cores the encoder needs next.
class MelFrontEnd {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kFftSize = 400;
    static constexpr int kHop = 160;
    static constexpr int kBins = kFftSize / 2 + 1;
    static constexpr int kWindowFrames = 3000; // 30 s
    static constexpr int kWindowSamples = kWindowFrames * kHop;
    static constexpr double kSecondsPerFrame = double(kHop) / kSampleRate; // 10 ms

    explicit MelFrontEnd(int melBins);

    int melBins() const { return m_melBins; }
    // [melBins × kBins], row-major.
    const std::vector<float> &filters() const { return m_filters; }

    // Log-mel of `samples` followed by 30 s of silence, as [melBins × frames]
    // (mel-major), frames = (samples + 480000) / 160, the maximum taken over
    // the whole result. The first samples/160 frames are the audio's content.
    std::vector<float> compute(std::span<const float> samples, ml::ThreadPool &pool) const;

    static size_t frameCount(size_t samples) { return (samples + kWindowSamples) / kHop; }

    // Slaney mel scale as librosa computes it.
    static double hzToMel(double hz);
    static double melToHz(double mel);

private:
    int m_melBins;
    std::vector<float> m_filters;
    std::vector<float> m_window;
    ml::PoolWeights m_dftBasis;   // [2·kBins × kFftSize]: cos rows then sin rows, windowed
    ml::PoolWeights m_filterBank; // m_filters for the pool's product
};

} // namespace quillora::whisper
