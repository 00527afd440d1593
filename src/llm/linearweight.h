#pragma once

#include "llm/quantizedmatrix.h"

#include <ml/tensor.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace quillora {

namespace ml {
class ThreadPool;
}

// How one-row products treat the activations. Int8 is what decoding uses; Float
// keeps every product in fp32 so two paths through the model can be compared
// without the rounding of x.
enum class DecodeKernel { Int8Activations, Float };

// Reusable buffers for products, so a token step allocates nothing.
struct LinearScratch {
    QuantizedActivations activations;
    std::vector<float> weights; // one block of dequantised rows for the prompt path
};

// A weight matrix [rows, cols] used as y = x · Wᵀ: 4-bit (or 2/8-bit) quantised,
// or plain float (F32/F16/BF16) for modules the converter left unquantised.
class LinearWeight {
public:
    LinearWeight() = default;
    explicit LinearWeight(const QuantizedMatrix &matrix);
    explicit LinearWeight(ml::TensorView dense);

    size_t rows() const { return m_rows; }
    size_t cols() const { return m_cols; }
    size_t byteSize() const;

    // y [m, rows] = x [m, cols] · Wᵀ. A few rows go through the fused kernels,
    // which read each packed weight once; more rows (a prompt) dequantise blocks
    // of rows into `scratch` and multiply them through BLAS.
    void apply(const float *x, size_t m, float *y, ml::ThreadPool &pool, LinearScratch &scratch,
               DecodeKernel kernel) const;

    // Several products of the same input (q/k/v, gate/up): y_i = x · W_iᵀ. For one
    // row the activations are rounded once and every weight row of every matrix
    // shares one parallel loop, which saves a barrier per product.
    struct Output {
        const LinearWeight *weight;
        float *y;
    };
    static void applyAll(std::initializer_list<Output> outputs, const float *x, size_t m, ml::ThreadPool &pool,
                         LinearScratch &scratch, DecodeKernel kernel);

    // One row of W in float: the embedding lookup of a token.
    void row(size_t index, float *out) const;

private:
    bool m_quantized = false;
    QuantizedMatrix m_matrix;
    ml::TensorView m_dense;
    size_t m_rows = 0;
    size_t m_cols = 0;
};

} // namespace quillora
