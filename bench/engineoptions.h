#pragma once

#include <ml/kernels/isa.h>

#include <cstddef>

namespace quillora::bench {

// The options the engine benches share, taken out of the command line before
// Google Benchmark reads it:
//   --threads=N  the engine's pool (and OpenBLAS) on N threads instead of every core
//   --isa=avx2   hide AVX-512 (or --isa=generic: AVX2 too), as on a CPU without it
struct EngineOptions {
    size_t threads = 0; // 0: every core
    ml::Isa isa = ml::widestIsa();
};

// Removes the options above from argv (adjusting argc) and applies --isa at once.
// Exits with a message on a value it does not know.
EngineOptions takeEngineOptions(int &argc, char **argv);

} // namespace quillora::bench
