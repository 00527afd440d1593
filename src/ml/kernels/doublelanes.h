#pragma once

#include <immintrin.h>

namespace quillora::ml {

// Floats widened to double lanes, for sums that must add as the scalar loops do
// (in double). The 512-bit forms are masked with every lane set, where GCC 12's
// plain ones warn of an undefined operand.
__attribute__((target("avx512f"))) inline __m512d lowHalfAsDouble(__m512 v)
{
    return _mm512_maskz_cvtps_pd(0xff, _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, _mm512_castps_pd(v), 0)));
}

__attribute__((target("avx512f"))) inline __m512d highHalfAsDouble(__m512 v)
{
    return _mm512_maskz_cvtps_pd(0xff, _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xff, _mm512_castps_pd(v), 1)));
}

__attribute__((target("avx2"))) inline __m256d lowHalfAsDouble(__m256 v)
{
    return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
}

__attribute__((target("avx2"))) inline __m256d highHalfAsDouble(__m256 v)
{
    return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}

// The lanes added first to last.
__attribute__((target("avx512f"))) inline double laneSum(__m512d v)
{
    alignas(64) double lanes[8];
    _mm512_store_pd(lanes, v);
    double sum = 0;
    for (double lane : lanes)
        sum += lane;
    return sum;
}

__attribute__((target("avx2"))) inline double laneSum(__m256d v)
{
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, v);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

} // namespace quillora::ml
