#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace quillora::test {

// `n` values drawn from the standard normal distribution, the same for one seed.
inline std::vector<float> randomValues(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.f, 1.f);
    std::vector<float> v(n);
    for (float &x : v)
        x = normal(random);
    return v;
}

} // namespace quillora::test
