#include "ml/kernels/isa.h"

namespace quillora::ml {

bool cpuHas(Isa isa)
{
    static const bool avx2 =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
    static const bool avx512 = avx2 && __builtin_cpu_supports("avx512f");
    switch (isa) {
    case Isa::Avx512:
        return avx512;
    case Isa::Avx2:
        return avx2;
    default:
        return true;
    }
}

Isa widestIsa()
{
    static const Isa widest = cpuHas(Isa::Avx512) ? Isa::Avx512 : cpuHas(Isa::Avx2) ? Isa::Avx2 : Isa::Generic;
    return widest;
}

const char *isaName(Isa isa)
{
    switch (isa) {
    case Isa::Avx512:
        return "AVX-512";
    case Isa::Avx2:
        return "AVX2";
    default:
        return "generic";
    }
}

} // namespace quillora::ml
