#pragma once

#include <immintrin.h>

#include <cstddef>

namespace quillora::ml {

// The mask of the first `count` of sixteen lanes (all of them from sixteen on), for
// the loads and stores of a row's last, partial vector.
__attribute__((target("avx512f"))) inline __mmask16 firstLanes(size_t count)
{
    return count >= 16 ? __mmask16(0xffff) : __mmask16((1u << count) - 1);
}

} // namespace quillora::ml
