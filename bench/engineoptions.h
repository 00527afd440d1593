#pragma once

#include <ml/kernels/isa.h>

#include <cstddef>
#include <cstdint>

namespace quillora::bench {

// The options the engine benches share, taken out of the command line before
// Google Benchmark reads it:
//   --threads=N     the engine's pool (and OpenBLAS) on N threads instead of every core
//   --isa=avxvnni   hide AVX-512 but keep AVX-VNNI, as on Intel's desktops and laptops
//   --isa=avx2      hide AVX-512 and AVX-VNNI (or --isa=generic: AVX2 too), as on a CPU without them
//   --pairs=N       N ours-then-theirs pairs for each figure beside a peer engine
//   --quiet-wait=S  how long a pair beside a peer waits for a quiet machine before it is skipped
//   --activations=8 the language model's activations rounded to 8 bits, the opt-in that trades accuracy
struct EngineOptions {
    size_t threads = 0; // 0: every core
    ml::Isa isa = ml::widestIsa();
    size_t pairs = 0; // 0: each figure's own default
    double quietWaitSeconds = 180;
    bool eightBitActivations = false;

    // The pairs to run, or `fallback` without --pairs.
    int64_t pairsOr(int64_t fallback) const { return pairs > 0 ? int64_t(pairs) : fallback; }
};

// Removes the options above from argv (adjusting argc) and applies --isa at once.
// Exits with a message on a value it does not know.
EngineOptions takeEngineOptions(int &argc, char **argv);

} // namespace quillora::bench
