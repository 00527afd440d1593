#include "llm/linearweight.h"

#include <ml/kernels/activation.h>
#include <ml/kernels/gemm.h>
#include <ml/threadpool.h>

#include <algorithm>

namespace quillora {

namespace {

// Up to this many rows the fused float kernels beat dequantising for BLAS.
constexpr size_t kFusedMaxRows = 4;
// Rows per dequantised block: a few megabytes, so the block stays in cache
// while BLAS runs over it and the scratch stays small next to the weights.
constexpr size_t kBlockFloats = size_t(1) << 21;
// Weight rows per task of one token's product.
constexpr size_t kRowsPerTask = 32;
// Weight rows per task of a prompt's product: each row is multiplied by every
// input, so few rows already make a task worth handing out, but each pass of a
// task over its rows reads 64 interleaved inputs from L2, so not too few.
constexpr size_t kPromptRowsPerTask = 32;

void quantizeInputs(const float *x, size_t m, size_t cols, int groupSize, ActivationBits bits, ml::ThreadPool &pool,
                    LinearScratch &scratch)
{
    // A chunk for the prompt kernels goes straight to their layout.
    if (usesInterleavedInputs(m)) {
        scratch.interleaved.resize(m, cols, groupSize, bits);
        pool.parallelFor(scratch.interleaved.blocks(), 1, [&](size_t begin, size_t end) {
            for (size_t block = begin; block < end; ++block)
                scratch.interleaved.quantizeBlock(x, cols, block);
        });
        return;
    }
    auto &inputs = scratch.inputs;
    if (inputs.size() < m)
        inputs.resize(m);
    if (m == 1) {
        inputs[0].quantize(x, cols, groupSize, bits);
        return;
    }
    pool.parallelFor(m, 4, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            inputs[i].quantize(x + i * cols, cols, groupSize, bits);
    });
}

} // namespace

ActivationBits activationBits(DecodeKernel kernel)
{
    return kernel == DecodeKernel::EightBitActivations ? ActivationBits::Eight : ActivationBits::Sixteen;
}

LinearWeight::LinearWeight(const QuantizedMatrix &matrix)
    : m_quantized(true), m_matrix(matrix), m_rows(matrix.rows), m_cols(matrix.cols)
{
}

LinearWeight::LinearWeight(ml::TensorView dense)
    : m_dense(std::move(dense)), m_rows(size_t(m_dense.dim(0))), m_cols(size_t(m_dense.dim(1)))
{
}

size_t LinearWeight::byteSize() const
{
    return m_quantized ? m_matrix.byteSize() : m_dense.byteSize();
}

bool LinearWeight::runsInt8(DecodeKernel kernel) const
{
    return kernel != DecodeKernel::Float && m_quantized && supportsInt8(m_matrix);
}

void LinearWeight::apply(const float *x, size_t m, float *y, ml::ThreadPool &pool, LinearScratch &scratch,
                         DecodeKernel kernel) const
{
    if (runsInt8(kernel))
        applyAll({{this, y}}, x, m, pool, scratch, kernel);
    else
        applyFloat(x, m, y, pool, scratch);
}

void LinearWeight::applyFloat(const float *x, size_t m, float *y, ml::ThreadPool &pool, LinearScratch &scratch) const
{
    if (!m_quantized) {
        ml::linear(x, m, m_cols, m_dense, nullptr, y, pool);
        return;
    }
    if (m <= kFusedMaxRows) {
        for (size_t r = 0; r < m; ++r) {
            const float *input = x + r * m_cols;
            float *output = y + r * m_rows;
            pool.parallelFor(m_rows, kRowsPerTask, [&](size_t begin, size_t end) {
                matVecRows(m_matrix, input, output, begin, end);
            });
        }
        return;
    }
    // y[:, block] = x [m, cols] · W[block]ᵀ, one block of dequantised rows at a time.
    const size_t blockRows = std::clamp<size_t>(kBlockFloats / m_cols, 1, m_rows);
    scratch.weights.resize(blockRows * m_cols);
    for (size_t first = 0; first < m_rows; first += blockRows) {
        const size_t count = std::min(blockRows, m_rows - first);
        float *block = scratch.weights.data();
        pool.parallelFor(count, 8, [&](size_t begin, size_t end) {
            dequantizeRows(m_matrix, first + begin, first + end, block + begin * m_cols);
        });
        ml::sgemm(false, true, m, count, m_cols, 1.0f, x, m_cols, block, m_cols, 0.0f, y + first, m_rows);
    }
}

bool LinearWeight::sharesInputsWith(const LinearWeight &other, DecodeKernel kernel) const
{
    return runsInt8(kernel) && other.runsInt8(kernel) && m_cols == other.m_cols &&
           m_matrix.groupSize == other.m_matrix.groupSize;
}

void LinearWeight::applyAll(std::initializer_list<Output> outputs, const float *x, size_t m, ml::ThreadPool &pool,
                            LinearScratch &scratch, DecodeKernel kernel, size_t alignment, const FinishRows &finish)
{
    const LinearWeight &first = *outputs.begin()->weight;
    bool shared = true;
    size_t totalRows = 0;
    for (const auto &output : outputs) {
        shared = shared && first.sharesInputsWith(*output.weight, kernel);
        totalRows += output.weight->m_rows;
    }
    if (!shared) {
        size_t index = 0;
        for (const auto &output : outputs) {
            output.weight->apply(x, m, output.y, pool, scratch, kernel);
            if (finish)
                finish(index, 0, output.weight->m_rows);
            ++index;
        }
        return;
    }
    quantizeInputs(x, m, first.m_cols, first.m_matrix.groupSize, activationBits(kernel), pool, scratch);
    const QuantizedActivations *inputs = scratch.inputs.data();
    const size_t rowsPerTask = m == 1 ? kRowsPerTask : kPromptRowsPerTask;
    pool.parallelFor(totalRows / alignment, std::max<size_t>(1, rowsPerTask / alignment), [&](size_t begin,
                                                                                              size_t end) {
        begin *= alignment;
        end *= alignment;
        size_t offset = 0, index = 0;
        for (const auto &output : outputs) {
            const LinearWeight &w = *output.weight;
            const size_t from = std::max(begin, offset), to = std::min(end, offset + w.m_rows);
            if (from < to) {
                matMulRowsInt8(w.m_matrix, inputs, scratch.interleaved, m, output.y, w.m_rows, from - offset,
                               to - offset);
                if (finish)
                    finish(index, from - offset, to - offset);
            }
            offset += w.m_rows;
            ++index;
        }
    });
}

void LinearWeight::applyRounded(const QuantizedActivations &x, float *y, ml::ThreadPool &pool) const
{
    pool.parallelFor(m_rows, kRowsPerTask, [&](size_t begin, size_t end) { matVecRowsInt8(m_matrix, x, y, begin, end); });
}

void LinearWeight::applyGated(const LinearWeight &gate, const LinearWeight &up, const float *x, size_t m,
                              float *gateOut, float *upOut, ml::ThreadPool &pool, LinearScratch &scratch,
                              DecodeKernel kernel, QuantizedActivations *rounded)
{
    const size_t rows = gate.m_rows;
    // Element by element the same operations whichever thread or range runs
    // them, so a token's result never depends on how its prompt was split.
    const auto combine = [&](size_t begin, size_t end) {
        for (size_t i = 0; i < m; ++i)
            ml::siluTimes(gateOut + i * rows + begin, upOut + i * rows + begin, end - begin);
    };
    const size_t unit = rounded ? size_t(rounded->groupSize) : 1;
    if (!gate.sharesInputsWith(up, kernel)) {
        gate.apply(x, m, gateOut, pool, scratch, kernel);
        up.apply(x, m, upOut, pool, scratch, kernel);
        pool.parallelFor(rows, 1024, combine);
        if (rounded)
            rounded->quantizeGroups(gateOut, 0, rows / unit);
        return;
    }
    // Tasks of whole groups when the output is rounded, each rounding its own.
    applyGatedInt8(gate, up, x, m, gateOut, upOut, pool, scratch, activationBits(kernel), [&](size_t begin, size_t end) {
        combine(begin, end);
        if (rounded)
            rounded->quantizeGroups(gateOut, begin / unit, end / unit);
    }, unit);
}

void LinearWeight::applyGatedInt8(const LinearWeight &gate, const LinearWeight &up, const float *x, size_t m,
                                  float *gateOut, float *upOut, ml::ThreadPool &pool, LinearScratch &scratch,
                                  ActivationBits bits, const std::function<void(size_t, size_t)> &finish, size_t unit)
{
    const size_t rows = gate.m_rows;
    quantizeInputs(x, m, gate.m_cols, gate.m_matrix.groupSize, bits, pool, scratch);
    const QuantizedActivations *inputs = scratch.inputs.data();
    // Half the rows per task of other products: each task reads a row of both.
    const size_t rowsPerTask = (m == 1 ? kRowsPerTask : kPromptRowsPerTask) / 2;
    pool.parallelFor(rows / unit, std::max<size_t>(1, rowsPerTask / unit), [&](size_t first, size_t last) {
        const size_t begin = first * unit, end = last * unit;
        matMulRowsInt8(gate.m_matrix, inputs, scratch.interleaved, m, gateOut, rows, begin, end);
        matMulRowsInt8(up.m_matrix, inputs, scratch.interleaved, m, upOut, rows, begin, end);
        finish(begin, end);
    });
}

void LinearWeight::row(size_t index, float *out) const
{
    if (m_quantized) {
        dequantizeRow(m_matrix, index, out);
        return;
    }
    ml::toFloat(static_cast<const unsigned char *>(m_dense.data) + index * m_cols * ml::dtypeSize(m_dense.dtype),
                m_dense.dtype, out, m_cols);
}

} // namespace quillora
