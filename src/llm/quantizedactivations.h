#pragma once

#include "llm/cachelinevector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillora {

// How finely the activations are rounded per group. Sixteen: to 1/32639 of
// the group's largest input, in two 8-bit planes, what decoding uses. Eight:
// to 1/127 of it, as llama.cpp's Q8_0 rounds them, an opt-in that costs
// accuracy: the high plane stays zero, and the kernels that know it skip it,
// half the multiply-adds of the AVX2 kernels.
enum class ActivationBits { Sixteen, Eight };

// x [cols] rounded to 16 bits per quantisation group and split into two int8
// planes, x ≈ step · (256 · high + low), so the products keep the integer
// multiply-adds of 8-bit inputs (one pass per plane over the same loaded codes)
// while the rounding error drops 256-fold: 8 bits alone moved a model's logits
// by 2-3 % of their range. Within each run of 128 inputs both planes hold the
// even columns first, then the odd ones: the low and high nibbles of 64 bytes
// of codes, one 512-bit load, multiply them without unpacking, and each half
// of a run is the same for one 256-bit load of 32 bytes. A row that is an odd
// number of 64s long ends in a run of 64 laid out alike. Each group keeps its
// step and step · Σ(rounded inputs), which the affine bias multiplies.
struct QuantizedActivations {
    CacheLineVector<int8_t> high;
    CacheLineVector<int8_t> low;
    std::vector<float> steps;
    std::vector<float> sums;
    size_t cols = 0;
    int groupSize = 64;
    ActivationBits bits = ActivationBits::Sixteen;

    // `cols` a multiple of 64 and of `groupSize`.
    void quantize(const float *x, size_t cols, int groupSize, ActivationBits bits = ActivationBits::Sixteen);
    // The same in parts: room for `cols` inputs, then groups [first, end) of
    // x [cols] rounded. Parts of disjoint groups may run on several threads at once.
    void prepare(size_t cols, int groupSize, ActivationBits bits = ActivationBits::Sixteen);
    void quantizeGroups(const float *x, size_t first, size_t end);
    // Where input c sits in `high` and `low`.
    size_t slot(size_t c) const
    {
        const size_t base = c / kRun * kRun, length = cols - base < kRun ? kRun / 2 : kRun;
        return base + c % 2 * (length / 2) + c % length / 2;
    }
    // Input c as the products see it: step · (256 · high + low).
    float rounded(size_t c) const;

    static constexpr size_t kRun = 128;
};

// One group of `count` inputs (a multiple of 8) rounded as QuantizedActivations
// rounds them: each to the nearest multiple of the returned step, max|x| / 32639
// (or / 127 for 8 bits), written to `rounded` as that multiple; `sum` gets
// step · Σ rounded.
float roundGroup(const float *x, size_t count, int32_t *rounded, float &sum,
                 ActivationBits bits = ActivationBits::Sixteen);

} // namespace quillora
