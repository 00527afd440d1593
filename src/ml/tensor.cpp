/*
 * Holds the shape arithmetic of tensor views and the storage behind owning tensors. An owning
 * tensor answers size questions through a view of itself, so its dtype and shape have to be set
 * before its bytes are counted.
 */
#include "ml/tensor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace quillora::ml {

int64_t TensorView::numel() const
{
    // An empty dimension anywhere means no elements, before any product can overflow.
    for (int64_t d : shape)
        if (d == 0)
            return 0;
    // A rank of zero leaves 1, the single element of a scalar.
    int64_t n = 1;
    for (int64_t d : shape)
        n *= d;
    return n;
}

bool TensorView::hasShape(std::initializer_list<int64_t> expected) const
{
    // Lengths are compared first because std::equal walks expected for as many items as shape has.
    return shape.size() == expected.size() && std::equal(shape.begin(), shape.end(), expected.begin());
}

std::string TensorView::shapeText() const
{
    std::string text = "[";
    for (size_t i = 0; i < shape.size(); ++i) {
        if (i)
            text += ", ";
        text += std::to_string(shape[i]);
    }
    return text + "]";
}

void Tensor::Free::operator()(void *p) const
{
    // Memory from aligned_alloc must go back through free, not delete.
    std::free(p);
}

Tensor::Tensor(DType dtype, std::vector<int64_t> shape) : m_dtype(dtype), m_shape(std::move(shape))
{
    const size_t bytes = byteSize();
    // aligned_alloc wants a multiple of the alignment: 100 bytes become 128. Zero bytes still get
    // 64, so even a tensor without elements has a non-null pointer.
    const size_t rounded = (bytes + 63) / 64 * 64;
    void *p = std::aligned_alloc(64, rounded == 0 ? 64 : rounded);
    if (!p)
        throw std::bad_alloc();
    m_data.reset(p);
}

bool Tensor::reshape(std::vector<int64_t> shape)
{
    // Takes a copy of shape, which leaves the argument intact for the move below.
    TensorView reshaped{nullptr, m_dtype, shape};
    if (reshaped.numel() != numel())
        return false;
    m_shape = std::move(shape);
    return true;
}

Tensor Tensor::convertedFrom(const TensorView &source, DType dtype)
{
    Tensor out(dtype, source.shape);
    const size_t n = size_t(source.numel());
    if (source.dtype == dtype) {
        std::memcpy(out.data(), source.data, source.byteSize());
        return out;
    }
    if (dtype == DType::F32) {
        toFloat(source.data, source.dtype, out.f32(), n);
        return out;
    }
    // Conversions to a narrower type go through a temporary F32 copy of all n elements.
    std::vector<float> wide(n);
    toFloat(source.data, source.dtype, wide.data(), n);
    if (dtype == DType::F16) {
        floatToHalf(wide.data(), out.u16(), n);
    } else {
        for (size_t i = 0; i < n; ++i)
            out.u16()[i] = floatToBf16(wide[i]);
    }
    return out;
}

} // namespace quillora::ml
