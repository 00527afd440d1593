#pragma once

#include "ml/kernels/exp8.h"

#include <immintrin.h>

#include <cmath>

namespace quillora::ml {

// The erf GELU, x · Φ(x), on vectors: inline, so the products can apply it in
// registers on the way out. Φ comes from erfc(|x|/√2) = t·P(t)·exp(−z²),
// t = 1/(1 + p·z) (Abramowitz and Stegun 7.1.26, absolute error under 1.5e-7):
// for negative x Φ is erfc/2 itself, so the small tail keeps its relative
// accuracy instead of cancelling against 1. The eight- and sixteen-lane forms
// do the same operations lane by lane, so they give the same results.

__attribute__((target("avx2,fma"))) inline __m256 gelu8(__m256 x)
{
    const __m256 z = _mm256_mul_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.f), x), _mm256_set1_ps(float(M_SQRT1_2)));
    const __m256 t = _mm256_div_ps(_mm256_set1_ps(1.f), _mm256_fmadd_ps(_mm256_set1_ps(0.3275911f), z,
                                                                        _mm256_set1_ps(1.f)));
    __m256 p = _mm256_set1_ps(1.061405429f);
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-1.453152027f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(1.421413741f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-0.284496736f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(0.254829592f));
    const __m256 erfc = _mm256_mul_ps(_mm256_mul_ps(p, t), exp8(_mm256_mul_ps(_mm256_sub_ps(_mm256_setzero_ps(), z), z)));
    const __m256 tail = _mm256_mul_ps(_mm256_set1_ps(0.5f), erfc); // Φ(−|x|)
    const __m256 phi = _mm256_blendv_ps(_mm256_sub_ps(_mm256_set1_ps(1.f), tail), tail, x);
    return _mm256_mul_ps(x, phi);
}

// exp8 in sixteen lanes. Masked forms with every lane set, where GCC 12's
// plain ones warn of an undefined operand.
__attribute__((target("avx512f"))) inline __m512 exp16(__m512 x)
{
    constexpr __mmask16 all = 0xffff;
    const __m512 clamped =
        _mm512_maskz_min_ps(all, _mm512_maskz_max_ps(all, x, _mm512_set1_ps(-104.f)), _mm512_set1_ps(88.8f));
    const __m512 n = _mm512_maskz_roundscale_ps(all, _mm512_mul_ps(clamped, _mm512_set1_ps(1.44269504088896341f)),
                                                _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m512 r = _mm512_fnmadd_ps(n, _mm512_set1_ps(0.693359375f), clamped);
    r = _mm512_fnmadd_ps(n, _mm512_set1_ps(-2.12194440e-4f), r);

    __m512 p = _mm512_set1_ps(1.9875691500e-4f);
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.3981999507e-3f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(8.3334519073e-3f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(4.1665795894e-2f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.6666665459e-1f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(5.0000001201e-1f));
    p = _mm512_fmadd_ps(p, _mm512_mul_ps(r, r), _mm512_add_ps(r, _mm512_set1_ps(1.f)));

    // p · 2^n, rounded once (into the subnormals too), as the two halves do in exp8.
    const __m512 result = _mm512_maskz_scalef_ps(all, p, n);
    return _mm512_mask_blend_ps(_mm512_cmp_ps_mask(x, x, _CMP_UNORD_Q), result, x);
}

// gelu8 in sixteen lanes.
__attribute__((target("avx512f"))) inline __m512 gelu16(__m512 x)
{
    const __m512 z = _mm512_mul_ps(_mm512_abs_ps(x), _mm512_set1_ps(float(M_SQRT1_2)));
    const __m512 t = _mm512_div_ps(_mm512_set1_ps(1.f), _mm512_fmadd_ps(_mm512_set1_ps(0.3275911f), z,
                                                                        _mm512_set1_ps(1.f)));
    __m512 p = _mm512_set1_ps(1.061405429f);
    p = _mm512_fmadd_ps(p, t, _mm512_set1_ps(-1.453152027f));
    p = _mm512_fmadd_ps(p, t, _mm512_set1_ps(1.421413741f));
    p = _mm512_fmadd_ps(p, t, _mm512_set1_ps(-0.284496736f));
    p = _mm512_fmadd_ps(p, t, _mm512_set1_ps(0.254829592f));
    const __m512 erfc = _mm512_mul_ps(_mm512_mul_ps(p, t), exp16(_mm512_mul_ps(_mm512_sub_ps(_mm512_setzero_ps(), z), z)));
    const __m512 tail = _mm512_mul_ps(_mm512_set1_ps(0.5f), erfc); // Φ(−|x|)
    // The sign bit picks the tail, as blendv does, so −0 and negative NaNs go the same way.
    const __mmask16 negative = _mm512_cmplt_epi32_mask(_mm512_castps_si512(x), _mm512_setzero_si512());
    const __m512 phi = _mm512_mask_blend_ps(negative, _mm512_sub_ps(_mm512_set1_ps(1.f), tail), tail);
    return _mm512_mul_ps(x, phi);
}

} // namespace quillora::ml
