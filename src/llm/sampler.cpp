#include "llm/sampler.h"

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

int Sampler::sample(std::span<const float> logits)
{
    if (m_settings.temperature <= 0.0f)
        return argmax(logits);
    const double largest = logits[size_t(argmax(logits))];
    std::vector<double> weights(logits.size());
    double total = 0.0;
    for (size_t i = 0; i < logits.size(); ++i) {
        weights[i] = std::exp((double(logits[i]) - largest) / m_settings.temperature);
        total += weights[i];
    }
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
    total = std::accumulate(weights.begin(), weights.end(), 0.0);
    if (m_settings.topP < 1.0f) {
        // Keep the most likely tokens until their mass reaches top-p; the rest get no weight.
        std::vector<int> order(logits.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return weights[size_t(a)] > weights[size_t(b)]; });
        double kept = 0.0;
        size_t count = 0;
        while (count < order.size() && kept < m_settings.topP * total)
            kept += weights[size_t(order[count++])];
        for (size_t i = count; i < order.size(); ++i)
            weights[size_t(order[i])] = 0.0;
        total = kept;
    }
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
