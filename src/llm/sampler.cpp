#include "llm/sampler.h"

#include <ml/kernels/vectorexp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace quillora {

int argmax(std::span<const float> logits)
{
    return int(std::max_element(logits.begin(), logits.end()) - logits.begin());
}

// Keeps the most likely tokens until their mass reaches top-p and returns that
// mass; the rest get no weight. A vocabulary is large and a nucleus small, so
// only the heaviest candidates are sorted: 64 first, twice as many each time
// those fall short.
double Sampler::keepNucleus(double total)
{
    auto &candidates = m_candidates;
    candidates.clear();
    for (size_t i = 0; i < m_weights.size(); ++i)
        if (m_weights[i] > 0.0)
            candidates.emplace_back(m_weights[i], int(i));
    const auto heavier = [](const auto &a, const auto &b) { return a.first > b.first; };
    const double target = m_settings.topP * total;
    double kept = 0.0;
    size_t count = 0, sorted = 0;
    for (size_t want = 64; kept < target && sorted < candidates.size(); want *= 2) {
        const size_t end = std::min(want, candidates.size());
        // Everything past `sorted` is no heavier than what precedes it, so the
        // next block is the heaviest of the rest.
        std::partial_sort(candidates.begin() + std::ptrdiff_t(sorted), candidates.begin() + std::ptrdiff_t(end),
                          candidates.end(), heavier);
        sorted = end;
        while (count < sorted && kept < target)
            kept += candidates[count++].first;
    }
    for (size_t i = count; i < candidates.size(); ++i)
        m_weights[size_t(candidates[i].second)] = 0.0;
    return kept;
}

int Sampler::sample(std::span<const float> logits)
{
    if (m_settings.temperature <= 0.0f)
        return argmax(logits);
    // exp((logit − largest) / T) through the vector exponential: a scalar
    // double exp per token of a 128k vocabulary took over a millisecond.
    const float inverse = 1.0f / m_settings.temperature;
    m_scaled.resize(logits.size());
    for (size_t i = 0; i < logits.size(); ++i)
        m_scaled[i] = logits[i] * inverse;
    ml::expShiftedSum(m_scaled.data(), m_scaled.size(), logits[size_t(argmax(logits))] * inverse);
    auto &weights = m_weights;
    weights.assign(m_scaled.begin(), m_scaled.end());
    if (m_settings.minP > 0.0f) {
        // The largest weight is exp(0) = 1, so the cut-off is minP itself.
        for (auto &w : weights)
            if (w < m_settings.minP)
                w = 0.0;
    }
    if (m_settings.topK > 0 && size_t(m_settings.topK) < weights.size()) {
        std::vector<double> sorted = weights;
        std::nth_element(sorted.begin(), sorted.begin() + (m_settings.topK - 1), sorted.end(), std::greater<>());
        const double threshold = sorted[size_t(m_settings.topK - 1)];
        int kept = 0;
        for (auto &w : weights) {
            if (w >= threshold && kept < m_settings.topK)
                ++kept;
            else
                w = 0.0;
        }
    }
    double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    if (m_settings.topP < 1.0f)
        total = keepNucleus(total);
    // Uniform in [0, total) from the generator's own bits, so the draw does not
    // depend on how a standard library implements its distributions.
    const double draw = double(m_generator() >> 11) * 0x1.0p-53 * total;
    double running = 0.0;
    for (size_t i = 0; i < weights.size(); ++i) {
        running += weights[i];
        if (draw < running)
            return int(i);
    }
    return argmax(logits);
}

} // namespace quillora
