#pragma once

namespace quillora::ml {

// The instruction sets a hand-written kernel comes in, in the order limitIsa
// hides them. Production code runs the widest one the CPU has; tests name each
// in turn, so every path runs on a machine that has the widest.
enum class Isa {
    Generic, // plain C++ (or the BLAS the kernel would otherwise call)
    Avx2,    // AVX2, FMA and F16C: eight lanes
    AvxVnni, // AVX2 with the VEX-coded dot products of bytes and of 16-bit pairs (vpdpbusd, vpdpwssd)
    Avx512,  // AVX-512F besides AVX2: sixteen lanes
};

// Whether the CPU has `isa` and no limit hides it. A CPU may have AVX-512
// without AVX-VNNI (before Sapphire Rapids and Zen 4), or AVX-VNNI without
// AVX-512 (Intel's desktops and laptops since Alder Lake).
bool cpuHas(Isa isa);
// The widest vector registers the kernels may use: Avx512, Avx2 or Generic.
// AVX-VNNI adds instructions, not width: only the integer dot-product kernels
// ask cpuHas(Isa::AvxVnni).
Isa widestIsa();
const char *isaName(Isa isa);

// Hides every set after `widest` from cpuHas and widestIsa, and so from every
// kernel choice (the language model's VNNI and AMX kernels included), for the
// rest of the process, and returns the limit it replaced. For tests and benches
// that run a narrower machine's paths on this one; call it before the first
// kernel runs, and give the returned limit back to lift it. Production never does.
Isa limitIsa(Isa widest);

} // namespace quillora::ml
