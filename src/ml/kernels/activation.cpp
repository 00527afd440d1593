#include "ml/kernels/activation.h"

#include "ml/threadpool.h"

#include <cmath>

namespace quillora::ml {

namespace {

template <typename F>
void forEach(float *x, size_t n, ThreadPool *pool, F f)
{
    auto body = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            x[i] = f(x[i]);
    };
    if (pool)
        pool->parallelFor(n, 1024, body);
    else
        body(0, n);
}

} // namespace

void gelu(float *x, size_t n, ThreadPool *pool)
{
    forEach(x, n, pool, [](float v) { return 0.5f * v * (1.f + std::erf(v * float(M_SQRT1_2))); });
}

void silu(float *x, size_t n, ThreadPool *pool)
{
    forEach(x, n, pool, [](float v) { return v / (1.f + std::exp(-v)); });
}

} // namespace quillora::ml
