/*
 * Tells kernels which instruction sets they may use, by joining what the CPU reports with a
 * process-wide limit that limitIsa swaps atomically.
 */
#include "ml/kernels/isa.h"

#include <atomic>

namespace quillora::ml {

namespace {

// Starts at the last enumerator, so nothing is hidden.
std::atomic<Isa> g_limit{Isa::Avx512};

bool detected(Isa isa)
{
    // Queried once, on the first call. Kernels are compiled for all three features together, so
    // one missing feature rules out Avx2 and both sets built on it.
    static const bool avx2 =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
    static const bool avxVnni = avx2 && __builtin_cpu_supports("avxvnni");
    static const bool avx512 = avx2 && __builtin_cpu_supports("avx512f");
    switch (isa) {
    case Isa::Avx512:
        return avx512;
    case Isa::AvxVnni:
        return avxVnni;
    case Isa::Avx2:
        return avx2;
    default:
        return true;
    }
}

} // namespace

bool cpuHas(Isa isa)
{
    // Depends on the enumerators' order: a limit of Avx2 hides AvxVnni and Avx512.
    return int(isa) <= int(g_limit.load(std::memory_order_relaxed)) && detected(isa);
}

Isa widestIsa()
{
    return cpuHas(Isa::Avx512) ? Isa::Avx512 : cpuHas(Isa::Avx2) ? Isa::Avx2 : Isa::Generic;
}

const char *isaName(Isa isa)
{
    switch (isa) {
    case Isa::Avx512:
        return "AVX-512";
    case Isa::AvxVnni:
        return "AVX-VNNI";
    case Isa::Avx2:
        return "AVX2";
    default:
        return "generic";
    }
}

Isa limitIsa(Isa widest)
{
    return g_limit.exchange(widest, std::memory_order_relaxed);
}

} // namespace quillora::ml
