/*
 * Turns audio samples into a normalised log-mel matrix, stored one mel bin after another. The
 * constructor builds the windowed DFT basis and the mel filter bank once; compute() only reads
 * them. It cuts the signal into overlapping frames and takes each block of them through two matrix
 * products, one to the spectrum and one from power to mel bins. The final scaling depends on the
 * loudest value of the whole input, so it waits until every block is done.
 */
#include "whisper/melfrontend.h"

#include <ml/kernels/poolgemm.h>
#include <ml/tensor.h>
#include <ml/threadpool.h>

#include <algorithm>
#include <cmath>

namespace quillora::whisper {

namespace {

constexpr double kMinHz = 0.0;
constexpr double kMaxHz = MelFrontEnd::kSampleRate / 2.0;
constexpr double kLinearStep = 200.0 / 3.0;
constexpr double kBreakHz = 1000.0;
constexpr double kBreakMel = kBreakHz / kLinearStep; // 15
// Above the break 27 mels span a factor of 6.4, so 1000 Hz is mel 15 and 6400 Hz is mel 42.
const double kLogStep = std::log(6.4) / 27.0;

// Frames are transformed in blocks so the power spectra of a long file never
// sit in memory all at once.
constexpr size_t kBlockFrames = 1000;

} // namespace

// Linear below the break and logarithmic above; both branches give 15 at 1000 Hz, so the scale has
// no jump. melToHz must stay its exact inverse.
double MelFrontEnd::hzToMel(double hz)
{
    if (hz < kBreakHz)
        return hz / kLinearStep;
    return kBreakMel + std::log(hz / kBreakHz) / kLogStep;
}

double MelFrontEnd::melToHz(double mel)
{
    if (mel < kBreakMel)
        return mel * kLinearStep;
    return kBreakHz * std::exp(kLogStep * (mel - kBreakMel));
}

MelFrontEnd::MelFrontEnd(int melBins) : m_melBins(melBins)
{
    const double melLow = hzToMel(kMinHz), melHigh = hzToMel(kMaxHz);
    // Filter m spans points m to m + 2, so the bins need two extra edges and neighbouring
    // triangles overlap by half. The points are evenly spaced in mel, not in Hz.
    std::vector<double> points(size_t(melBins) + 2);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = melToHz(melLow + (melHigh - melLow) * double(i) / double(melBins + 1));
    m_filters.assign(size_t(melBins) * kBins, 0.f);
    for (int m = 0; m < melBins; ++m) {
        const double left = points[size_t(m)], centre = points[size_t(m) + 1], right = points[size_t(m) + 2];
        const double norm = 2.0 / (right - left); // Slaney area normalisation
        for (int b = 0; b < kBins; ++b) {
            const double hz = double(b) * kSampleRate / kFftSize;
            const double rising = (hz - left) / (centre - left);
            const double falling = (right - hz) / (right - centre);
            // The lower of the two slopes forms the triangle, and clipping at 0 removes everything
            // outside it. For edges 100, 200 and 300 Hz, a bin at 150 Hz gets 0.5 times 2/200, or
            // 0.005.
            m_filters[size_t(m) * kBins + size_t(b)] = float(std::max(0.0, std::min(rising, falling)) * norm);
        }
    }
    m_window.resize(kFftSize);
    // Dividing by kFftSize and not by kFftSize - 1 makes this the periodic Hann window.
    for (int n = 0; n < kFftSize; ++n)
        m_window[size_t(n)] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * n / kFftSize));
    // A 400-point DFT as one matrix: an FFT would need mixed radix for 2⁴·5²,
    // and a product over a block of frames is faster than that anyway.
    ml::Tensor basis(ml::DType::F32, {2 * kBins, kFftSize});
    float *b = basis.f32();
    for (int k = 0; k < kBins; ++k)
        for (int n = 0; n < kFftSize; ++n) {
            // Reducing the product first keeps the angle below one full turn and so precise: k = 3
            // and n = 200 give 600 % 400 = 200, an angle of pi.
            const double angle = 2.0 * M_PI * double((size_t(k) * size_t(n)) % kFftSize) / kFftSize;
            // Cosine rows fill the first kBins and negated sine rows the next, the layout
            // compute() reads back. The window is multiplied in here, so frames go in unwindowed.
            b[size_t(k) * kFftSize + size_t(n)] = float(std::cos(angle) * m_window[size_t(n)]);
            b[size_t(kBins + k) * kFftSize + size_t(n)] = float(-std::sin(angle) * m_window[size_t(n)]);
        }
    // The tensor is moved away here, so `b` must not be used after this.
    m_dftBasis = ml::PoolWeights(std::move(basis));
    ml::Tensor filterBank(ml::DType::F32, {melBins, kBins});
    std::copy(m_filters.begin(), m_filters.end(), filterBank.f32());
    m_filterBank = ml::PoolWeights(std::move(filterBank));
}

std::vector<float> MelFrontEnd::compute(std::span<const float> samples, ml::ThreadPool &pool) const
{
    // The signal counts as followed by kWindowSamples zeros, which sampleAt supplies without
    // storing them. Even empty input therefore yields frames.
    const size_t padded = samples.size() + kWindowSamples;
    const size_t frames = padded / kHop; // the centred STFT's last frame is dropped
    const long half = kFftSize / 2;
    // Centred frames over the reflect-padded signal: index −1 reads 1, N reads N−2.
    const auto sampleAt = [&](long i) -> float {
        const long n = long(padded);
        if (i < 0)
            i = -i;
        if (i >= n)
            i = 2 * (n - 1) - i;
        if (i < 0 || i >= n) // signals shorter than the padding itself
            return 0.f;
        return size_t(i) < samples.size() ? samples[size_t(i)] : 0.f;
    };

    std::vector<float> logMel(size_t(m_melBins) * frames);
    // The block buffers are reused; a shorter last block fills and reads only its first `count`
    // rows.
    std::vector<float> framesBlock(kBlockFrames * kFftSize);
    std::vector<float> spectrum(kBlockFrames * 2 * kBins);
    std::vector<float> power(kBlockFrames * kBins);
    std::vector<float> mel(kBlockFrames * size_t(m_melBins));
    constexpr size_t kFramesPerTask = 64;
    for (size_t first = 0; first < frames; first += kBlockFrames) {
        const size_t count = std::min(kBlockFrames, frames - first);
        pool.parallelFor(count, kFramesPerTask, [&](size_t begin, size_t end) {
            for (size_t f = begin; f < end; ++f) {
                // Frame 0 begins half a transform before the signal, so that it is centred on
                // sample 0.
                const long start = long((first + f) * kHop) - half;
                for (long n = 0; n < kFftSize; ++n)
                    framesBlock[f * kFftSize + size_t(n)] = sampleAt(start + n);
            }
        });
        ml::linearOnPool(framesBlock.data(), count, m_dftBasis, nullptr, spectrum.data(), pool);
        pool.parallelFor(count, kFramesPerTask, [&](size_t begin, size_t end) {
            for (size_t f = begin; f < end; ++f)
                for (int b = 0; b < kBins; ++b) {
                    const float re = spectrum[f * 2 * kBins + size_t(b)];
                    const float im = spectrum[f * 2 * kBins + size_t(kBins + b)];
                    power[f * kBins + size_t(b)] = re * re + im * im;
                }
        });
        ml::linearOnPool(power.data(), count, m_filterBank, nullptr, mel.data(), pool);
        // Transposes the block from frame rows to mel rows; tasks write separate columns. The
        // lower bound of 1e-10 keeps log10 away from zero, so digital silence becomes -10.
        pool.parallelFor(count, kFramesPerTask, [&](size_t begin, size_t end) {
            for (size_t f = begin; f < end; ++f)
                for (int m = 0; m < m_melBins; ++m)
                    logMel[size_t(m) * frames + first + f] =
                        std::log10(std::max(mel[f * size_t(m_melBins) + size_t(m)], 1e-10f));
        });
    }
    const float maxValue = *std::max_element(logMel.begin(), logMel.end());
    // Limits the range to 8 decades below the peak, so the output spans at most 2. A peak of 0
    // maps to 1.0 and everything from -8 down to -1.0; all-zero input comes out as -1.5
    // throughout.
    const float floor = maxValue - 8.f;
    pool.parallelFor(logMel.size(), 1 << 16, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            logMel[i] = (std::max(logMel[i], floor) + 4.f) / 4.f;
    });
    return logMel;
}

} // namespace quillora::whisper
