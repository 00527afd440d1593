#pragma once

#include "ml/dtype.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quillora::ml {

// A non-owning view of a tensor's bytes: row-major, innermost dimension last.
// Views point into a mapped weight file or into an owning Tensor and must not
// outlive it.
struct TensorView {
    const void *data = nullptr;
    DType dtype = DType::F32;
    std::vector<int64_t> shape;

    int64_t numel() const;
    size_t byteSize() const { return size_t(numel()) * dtypeSize(dtype); }
    int rank() const { return int(shape.size()); }
    int64_t dim(int i) const { return shape[size_t(i)]; }
    bool hasShape(std::initializer_list<int64_t> expected) const;
    std::string shapeText() const;

    const float *f32() const { return static_cast<const float *>(data); }
    const uint16_t *u16() const { return static_cast<const uint16_t *>(data); }
    // Element `index` of a float tensor (F32, F16 or BF16), widened; for the slow,
    // plain loops (references, edges) that read one value at a time.
    float floatAt(size_t index) const
    {
        switch (dtype) {
        case DType::F16:
            return halfToFloat(u16()[index]);
        case DType::BF16:
            return bf16ToFloat(u16()[index]);
        default:
            return f32()[index];
        }
    }
};

// An owning, 64-byte aligned tensor. Used for weights converted at load and for
// buffers a forward pass keeps between calls.
class Tensor {
public:
    Tensor() = default;
    Tensor(DType dtype, std::vector<int64_t> shape);

    // A copy of `source` in `dtype` (float types only; F32/F16/BF16 in and out).
    static Tensor convertedFrom(const TensorView &source, DType dtype);

    TensorView view() const { return {m_data.get(), m_dtype, m_shape}; }
    void *data() { return m_data.get(); }
    const void *data() const { return m_data.get(); }
    float *f32() { return static_cast<float *>(m_data.get()); }
    const float *f32() const { return static_cast<const float *>(m_data.get()); }
    uint16_t *u16() { return static_cast<uint16_t *>(m_data.get()); }
    DType dtype() const { return m_dtype; }
    const std::vector<int64_t> &shape() const { return m_shape; }
    int64_t numel() const { return view().numel(); }
    size_t byteSize() const { return view().byteSize(); }
    bool empty() const { return !m_data; }
    // Gives the same elements another shape; false (and no change) if the counts differ.
    bool reshape(std::vector<int64_t> shape);

private:
    struct Free {
        void operator()(void *p) const;
    };
    std::unique_ptr<void, Free> m_data;
    DType m_dtype = DType::F32;
    std::vector<int64_t> m_shape;
};

} // namespace quillora::ml
