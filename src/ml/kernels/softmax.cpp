#include "ml/kernels/softmax.h"

#include "ml/kernels/vectorexp.h"

#include "ml/threadpool.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillora::ml {

void softmaxRows(float *x, size_t rows, size_t cols, ThreadPool *pool)
{
    auto body = [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            float *row = x + r * cols;
            float maxValue = -std::numeric_limits<float>::infinity();
            for (size_t i = 0; i < cols; ++i)
                maxValue = std::max(maxValue, row[i]);
            if (maxValue == -std::numeric_limits<float>::infinity()) {
                for (size_t i = 0; i < cols; ++i)
                    row[i] = 0.f;
                continue;
            }
            const float inverse = 1.f / expShiftedSum(row, cols, maxValue);
            for (size_t i = 0; i < cols; ++i)
                row[i] *= inverse;
        }
    };
    if (pool)
        pool->parallelFor(rows, 4, body);
    else
        body(0, rows);
}

double logSumExp(const float *x, size_t n)
{
    double maxValue = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < n; ++i)
        maxValue = std::max(maxValue, double(x[i]));
    if (maxValue == -std::numeric_limits<double>::infinity())
        return maxValue;
    // Single-precision exponentials (each term is at most 1) summed in double.
    const float shift = float(maxValue);
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += std::exp(x[i] - shift);
    return maxValue + std::log(sum);
}

void logSoftmax(const float *x, float *out, size_t n)
{
    const double total = logSumExp(x, n);
    for (size_t i = 0; i < n; ++i)
        out[i] = float(double(x[i]) - total);
}

} // namespace quillora::ml
