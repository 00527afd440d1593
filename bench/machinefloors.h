#pragma once

#include <ml/kernels/isa.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quillora::ml {
class ThreadPool;
}

namespace quillora::bench {

// The most this machine can do right now, measured beside every timed run so
// both see the same load, on the threads of the pool the engine runs on.

// Single-precision FLOP/s of independent fused multiply-adds in registers, at
// the widest vector width `isa` has (AVX-512: 16 lanes, AVX2: 8, generic: the
// compiler's scalar code): the ceiling of any float product on this machine.
double peakFmaFlops(ml::ThreadPool &pool, ml::Isa isa = ml::widestIsa());

// Sixteen-bit integer multiply-adds per second on the calling thread, with the
// instructions the language model's prompt kernels use at `isa` (AVX-512 with
// VNNI: one instruction for 32 of them; AVX-VNNI: one for 16; AVX2: 16 in
// two): their ceiling.
double peakInt16MultiplyAdds(ml::Isa isa = ml::widestIsa());

// Bytes/s of a streaming read of 1 GiB (far beyond the last-level cache) with
// the widest loads `isa` has: the ceiling of any kernel that reads its
// weights once per step.
double streamingReadBytesPerSecond(ml::ThreadPool &pool, ml::Isa isa = ml::widestIsa());

// The sum of `words` 64-bit words read with the widest loads `isa` has: the
// streaming read's kernel, for a bench that reads memory of its own.
uint64_t sumWords(const uint64_t *data, size_t words, ml::Isa isa = ml::widestIsa());

// The 1-minute load average, as /proc/loadavg gives it ("?" if unreadable).
std::string loadAverage();
std::optional<double> oneMinuteLoad();

} // namespace quillora::bench
