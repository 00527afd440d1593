#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <utility>
#include <vector>

namespace quillora {

// Settings for drawing each next token.
struct SamplingSettings {
    float temperature = 0.6f; // 0 picks the most likely token
    float topP = 1.0f;        // 1 keeps the whole distribution
    int topK = 0;             // 0 keeps every token
    float minP = 0.0f;        // drops tokens less likely than minP × the most likely one
};

// Draws token ids from logits with temperature, then top-k, min-p and nucleus
// (top-p) filtering.
// The generator is the caller's, so a fixed seed gives a repeatable answer.
class Sampler {
public:
    Sampler(SamplingSettings settings, uint64_t seed) : m_settings(settings), m_generator(seed) {}

    int sample(std::span<const float> logits);

private:
    double keepNucleus(double total);

    SamplingSettings m_settings;
    std::mt19937_64 m_generator;
    // Reused from token to token.
    std::vector<float> m_scaled;
    std::vector<double> m_weights;
    std::vector<std::pair<double, int>> m_candidates;
};

// The index of the largest logit (the first of equal ones).
int argmax(std::span<const float> logits);

} // namespace quillora
