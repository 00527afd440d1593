#pragma once

namespace quillora::ml {

// The instruction sets a hand-written kernel comes in. Production code runs the
// widest one the CPU has; tests name each in turn, so every path runs on a
// machine that has the widest.
enum class Isa {
    Generic, // plain C++ (or the BLAS the kernel would otherwise call)
    Avx2,    // AVX2, FMA and F16C: eight lanes
    Avx512,  // AVX-512F besides the above: sixteen lanes
};

bool cpuHas(Isa isa);
Isa widestIsa();
const char *isaName(Isa isa);

// Hides every set wider than `widest` from cpuHas and widestIsa, and so from
// every kernel choice (the language model's VNNI and AMX kernels included), for
// the rest of the process. For tests and benches that run a narrower machine's
// paths on this one; call it before the first kernel runs. Production never does.
void limitIsa(Isa widest);

} // namespace quillora::ml
