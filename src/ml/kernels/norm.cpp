#include "ml/kernels/norm.h"

#include "ml/threadpool.h"

#include <cmath>

namespace quillora::ml {

namespace {

void forRows(size_t rows, ThreadPool *pool, const std::function<void(size_t, size_t)> &body)
{
    if (pool)
        pool->parallelFor(rows, 8, body);
    else
        body(0, rows);
}

} // namespace

void layerNorm(const float *x, float *out, size_t rows, size_t dim, const float *gamma, const float *beta, float eps,
               ThreadPool *pool)
{
    forRows(rows, pool, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            const float *in = x + r * dim;
            double sum = 0;
            for (size_t i = 0; i < dim; ++i)
                sum += in[i];
            const double mean = sum / double(dim);
            double var = 0;
            for (size_t i = 0; i < dim; ++i) {
                const double d = in[i] - mean;
                var += d * d;
            }
            const float scale = float(1.0 / std::sqrt(var / double(dim) + eps));
            const float shift = float(mean);
            float *o = out + r * dim;
            for (size_t i = 0; i < dim; ++i)
                o[i] = (in[i] - shift) * scale * gamma[i] + (beta ? beta[i] : 0.f);
        }
    });
}

void rmsNorm(const float *x, float *out, size_t rows, size_t dim, const float *gamma, float eps, ThreadPool *pool)
{
    forRows(rows, pool, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            const float *in = x + r * dim;
            double squares = 0;
            for (size_t i = 0; i < dim; ++i)
                squares += double(in[i]) * in[i];
            const float scale = float(1.0 / std::sqrt(squares / double(dim) + eps));
            float *o = out + r * dim;
            for (size_t i = 0; i < dim; ++i)
                o[i] = in[i] * scale * gamma[i];
        }
    });
}

} // namespace quillora::ml
