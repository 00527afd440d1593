#include "llm/quantizedactivations.h"

#include <algorithm>
#include <cmath>

namespace quillora {

namespace {

// The largest rounded input, 127 · 256 + 127: the most whose high byte fits int8.
constexpr long kLargestRounded = 32639;

} // namespace

void QuantizedActivations::quantize(const float *x, size_t colsIn, int groupSizeIn)
{
    cols = colsIn;
    groupSize = groupSizeIn;
    const size_t groups = cols / size_t(groupSize);
    high.resize(cols);
    low.resize(cols);
    steps.resize(groups);
    sums.resize(groups);
    for (size_t g = 0; g < groups; ++g) {
        const size_t begin = g * size_t(groupSize), end = begin + size_t(groupSize);
        float largest = 0.0f;
        for (size_t c = begin; c < end; ++c)
            largest = std::max(largest, std::fabs(x[c]));
        const float step = largest / float(kLargestRounded);
        const float inverse = step > 0.0f ? 1.0f / step : 0.0f;
        int64_t roundedSum = 0;
        for (size_t c = begin; c < end; ++c) {
            const long rounded = std::clamp(std::lrint(x[c] * inverse), -kLargestRounded, kLargestRounded);
            // rounded = 256 · h + l with l in [-128, 127], h in [-127, 127]
            const long h = (rounded + 128) >> 8;
            const size_t at = slot(c);
            high[at] = int8_t(h);
            low[at] = int8_t(rounded - h * 256);
            roundedSum += rounded;
        }
        steps[g] = step;
        // The bias multiplies the same rounded inputs the codes do, so the product
        // is exactly that of the dequantised weights with the rounded x.
        sums[g] = step * float(roundedSum);
    }
}

float QuantizedActivations::rounded(size_t c) const
{
    const size_t at = slot(c);
    return steps[c / size_t(groupSize)] * float(256 * int32_t(high[at]) + int32_t(low[at]));
}

} // namespace quillora
