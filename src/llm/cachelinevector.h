#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace quillora {

// Allocates blocks that start on a cache line, for buffers read a whole line
// at a time (tile rows, 512-bit vectors): an unaligned row spans two lines.
template <typename T> struct CacheLineAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlignment{64};

    CacheLineAllocator() = default;
    template <typename U> CacheLineAllocator(const CacheLineAllocator<U> &) {}

    T *allocate(size_t n) { return static_cast<T *>(::operator new(n * sizeof(T), kAlignment)); }
    void deallocate(T *p, size_t) { ::operator delete(p, kAlignment); }
    template <typename U> bool operator==(const CacheLineAllocator<U> &) const { return true; }
};

template <typename T> using CacheLineVector = std::vector<T, CacheLineAllocator<T>>;

} // namespace quillora
