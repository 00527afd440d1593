#pragma once

#include "llm/quantizedmatrix.h"

#include <ml/tensor.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <vector>

namespace quillora {

namespace ml {
class ThreadPool;
}

// How one-row products treat the activations. Int8Activations is what decoding
// uses: rounded to 16 bits per group. EightBitActivations rounds them to 8 bits
// instead, an opt-in that trades accuracy for the AVX2 kernels' speed (see
// ActivationBits). Float keeps every product in fp32 so two paths through the
// model can be compared without the rounding of x.
enum class DecodeKernel { Int8Activations, EightBitActivations, Float };

// How finely `kernel` rounds the activations of the integer products.
ActivationBits activationBits(DecodeKernel kernel);

// Reusable buffers for products, so a token step allocates nothing.
struct LinearScratch {
    std::vector<QuantizedActivations> inputs; // each input row rounded for the one-input kernels
    InterleavedActivations interleaved;       // or a whole chunk rounded for the prompt kernels
    std::vector<float> weights;               // one block of dequantised rows for the float prompt path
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

    // y [m, rows] = x [m, cols] · Wᵀ. With int8 activations every row of x, one
    // token or a whole prompt, goes through the same integer kernels, each packed
    // weight row read once for the chunk; so a token's result never depends on
    // how its prompt was split. Float products use the fused kernels for a few
    // rows and dequantise blocks of rows into `scratch` for BLAS beyond that.
    void apply(const float *x, size_t m, float *y, ml::ThreadPool &pool, LinearScratch &scratch,
               DecodeKernel kernel) const;

    // Several products of the same input (q/k/v, gate/up): y_i = x · W_iᵀ. With
    // int8 activations x is rounded once and every weight row of every matrix
    // shares one parallel loop, which saves a barrier per product.
    struct Output {
        const LinearWeight *weight;
        float *y;
    };
    //
    // `finish(output, begin, end)` runs once rows [begin, end) of outputs[output]
    // are done for every input, on the thread that made them, so work on those
    // rows (a bias, RoPE) joins the product's parallel loop. Row ranges start and
    // end on multiples of `alignment`, which must divide every output's rows.
    using FinishRows = std::function<void(size_t output, size_t begin, size_t end)>;
    static void applyAll(std::initializer_list<Output> outputs, const float *x, size_t m, ml::ThreadPool &pool,
                         LinearScratch &scratch, DecodeKernel kernel, size_t alignment = 1,
                         const FinishRows &finish = {});

    // The SwiGLU input of an MLP in one parallel loop: gateOut = SiLU(x · Gᵀ) ⊙
    // (x · Uᵀ), with upOut [m, rows] holding x · Uᵀ along the way. For one
    // input (m = 1), `rounded`, prepared for `rows` columns in groups that
    // divide them, gets gateOut rounded for the next product, each task
    // rounding the groups it made.
    static void applyGated(const LinearWeight &gate, const LinearWeight &up, const float *x, size_t m,
                           float *gateOut, float *upOut, ml::ThreadPool &pool, LinearScratch &scratch,
                           DecodeKernel kernel, QuantizedActivations *rounded = nullptr);

    // y [rows] = x · Wᵀ for one input already rounded, as apply with int8
    // activations would round it (so with the same bits): an input rounded in
    // parts by the threads that made it. Only where runsInt8.
    void applyRounded(const QuantizedActivations &x, float *y, ml::ThreadPool &pool) const;

    // One row of W in float: the embedding lookup of a token.
    void row(size_t index, float *out) const;

    // Whether products with `kernel` run on the integer kernels (and so on our
    // own pool at any number of rows).
    bool runsInt8(DecodeKernel kernel) const;

    // The packed matrix of a quantised module; null for a float one.
    const QuantizedMatrix *quantized() const { return m_quantized ? &m_matrix : nullptr; }

    // Whether products of this and `other` with `kernel` share one rounding of
    // their input and one parallel loop in applyAll and applyGated.
    bool sharesInputsWith(const LinearWeight &other, DecodeKernel kernel) const;

private:
    // applyGated's int8 loop over tasks of whole `unit`s of rows, `finish`
    // running on each task's rows once both products made them.
    static void applyGatedInt8(const LinearWeight &gate, const LinearWeight &up, const float *x, size_t m,
                               float *gateOut, float *upOut, ml::ThreadPool &pool, LinearScratch &scratch,
                               ActivationBits bits, const std::function<void(size_t, size_t)> &finish,
                               size_t unit = 1);
    void applyFloat(const float *x, size_t m, float *y, ml::ThreadPool &pool, LinearScratch &scratch) const;

    bool m_quantized = false;
    QuantizedMatrix m_matrix;
    ml::TensorView m_dense;
    size_t m_rows = 0;
    size_t m_cols = 0;
};

} // namespace quillora
