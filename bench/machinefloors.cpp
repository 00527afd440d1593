/*
 * Measures what the machine itself can reach: float multiply-adds per second across a thread pool,
 * 16-bit multiply-adds per second on the calling thread, and bytes read per second from a large
 * buffer. Each measurement picks a kernel for the given instruction set, runs it once untimed,
 * runs it again against a steady clock, and divides a work count derived from the kernel's shape
 * by the elapsed time. The kernels return a sum of their results, which goes to the benchmark
 * library's optimisation barrier so that the work is not discarded. Two small readers of the
 * system load average stand apart from the timing code.
 */
#include "machinefloors.h"

#include <ml/threadpool.h>

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <vector>

namespace quillora::bench {

namespace {

// Twelve independent chains: more than an FMA's latency times the units that
// issue it (4 cycles × 2), so the loop runs at the units' rate.
constexpr int kChains = 12;
// Enough rounds, 2^21 or 2,097,152, that the timed run dwarfs the cost of handing out tasks and
// reading the clock.
constexpr size_t kFmaRounds = size_t(1) << 21;

// The target attribute lets this function use AVX-512 whatever flags the rest of the file is built
// with. Calling it on a processor without AVX-512F is an illegal instruction, so the caller's
// choice of isa must match the hardware.
__attribute__((target("avx512f"))) double fmaRounds512(size_t rounds)
{
    __m512 acc[kChains];
    for (int i = 0; i < kChains; ++i)
        acc[i] = _mm512_set1_ps(float(i));
    // Each step computes x * 0.999 + 0.001, whose fixed point is 1. Chains starting at 0 to 11
    // drift towards 1, so values never overflow or become denormal, which could slow the
    // arithmetic and spoil the rate.
    const __m512 a = _mm512_set1_ps(0.999f), b = _mm512_set1_ps(1e-3f);
    // The unroll count below is a literal that has to follow kChains. Fully unrolled, the
    // accumulators can stay in registers instead of being indexed in memory.
    for (size_t r = 0; r < rounds; ++r) {
#pragma GCC unroll 12
        for (int i = 0; i < kChains; ++i)
            acc[i] = _mm512_fmadd_ps(acc[i], a, b);
    }
    for (int i = 1; i < kChains; ++i)
        acc[0] = _mm512_add_ps(acc[0], acc[i]);
    // The aligned store faults on an address that is not a multiple of 64.
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, acc[0]);
    double sum = 0;
    for (float v : lanes)
        sum += v;
    return sum;
}

__attribute__((target("avx2,fma"))) double fmaRounds256(size_t rounds)
{
    __m256 acc[kChains];
    for (int i = 0; i < kChains; ++i)
        acc[i] = _mm256_set1_ps(float(i));
    const __m256 a = _mm256_set1_ps(0.999f), b = _mm256_set1_ps(1e-3f);
    for (size_t r = 0; r < rounds; ++r) {
#pragma GCC unroll 12
        for (int i = 0; i < kChains; ++i)
            acc[i] = _mm256_fmadd_ps(acc[i], a, b);
    }
    alignas(32) float lanes[8];
    for (int i = 1; i < kChains; ++i)
        acc[0] = _mm256_add_ps(acc[0], acc[i]);
    _mm256_store_ps(lanes, acc[0]);
    double sum = 0;
    for (float v : lanes)
        sum += v;
    return sum;
}

// Does one float per chain and step, matching the single lane that lanes() reports for this path.
double fmaRoundsScalar(size_t rounds)
{
    float acc[kChains];
    for (int i = 0; i < kChains; ++i)
        acc[i] = float(i);
    for (size_t r = 0; r < rounds; ++r)
        for (int i = 0; i < kChains; ++i)
            acc[i] = acc[i] * 0.999f + 1e-3f;
    double sum = 0;
    for (float v : acc)
        sum += v;
    return sum;
}

// Sixteen-bit multiply-adds into 32 bits, as the language model's prompt
// kernels do them: one VNNI instruction on AVX-512, a multiply-add of pairs and
// an add on AVX2. Each chain holds its own operands so no two share a register.
__attribute__((target("avx512f,avx512vnni"))) int64_t int16Rounds512(size_t rounds)
{
    __m512i acc[kChains];
    for (int i = 0; i < kChains; ++i)
        acc[i] = _mm512_set1_epi32(i);
    // Every 32-bit lane gains 3 * 5 + 3 * 5 = 30 per round.
    const __m512i a = _mm512_set1_epi16(3), b = _mm512_set1_epi16(5);
    for (size_t r = 0; r < rounds; ++r) {
#pragma GCC unroll 12
        for (int i = 0; i < kChains; ++i)
            acc[i] = _mm512_dpwssd_epi32(acc[i], a, b);
    }
    for (int i = 1; i < kChains; ++i)
        acc[0] = _mm512_add_epi32(acc[0], acc[i]);
    alignas(64) int32_t lanes[16];
    _mm512_store_si512(lanes, acc[0]);
    int64_t sum = 0;
    for (int32_t v : lanes)
        sum += v;
    return sum;
}

// The same in the VEX form on 256-bit registers (AVX-VNNI).
__attribute__((target("avx2,avxvnni"))) int64_t int16Rounds256Vnni(size_t rounds)
{
    __m256i acc[kChains];
    for (int i = 0; i < kChains; ++i)
        acc[i] = _mm256_set1_epi32(i);
    const __m256i a = _mm256_set1_epi16(3), b = _mm256_set1_epi16(5);
    for (size_t r = 0; r < rounds; ++r) {
#pragma GCC unroll 12
        for (int i = 0; i < kChains; ++i)
            acc[i] = _mm256_dpwssd_avx_epi32(acc[i], a, b);
    }
    for (int i = 1; i < kChains; ++i)
        acc[0] = _mm256_add_epi32(acc[0], acc[i]);
    alignas(32) int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), acc[0]);
    int64_t sum = 0;
    for (int32_t v : lanes)
        sum += v;
    return sum;
}

// AVX2 in the prompt kernel's own shape, three codes times three inputs into
// nine sums: the multiply-adds of pairs are independent, only the adds chain.
// Written out in assembly so that no compiler hoists the loop-invariant
// multiply-adds or moves the sums through memory.
__attribute__((target("avx2"))) int64_t int16Rounds256(size_t rounds)
{
    // Nine sums, six operands and the scratch register ymm15 take exactly the sixteen vector
    // registers AVX2 offers. Another live vector in the loop would force a spill or fail to
    // compile.
    __m256i a0 = _mm256_set1_epi32(1), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0, a8 = a0;
    const __m256i c0 = _mm256_set1_epi16(3), c1 = _mm256_set1_epi16(4), c2 = _mm256_set1_epi16(5);
    const __m256i i0 = _mm256_set1_epi16(6), i1 = _mm256_set1_epi16(7), i2 = _mm256_set1_epi16(8);
    for (size_t r = 0; r < rounds; ++r)
        asm volatile("vpmaddwd %[c0], %[i0], %%ymm15\n\tvpaddd %%ymm15, %[a0], %[a0]\n\t"
                     "vpmaddwd %[c0], %[i1], %%ymm15\n\tvpaddd %%ymm15, %[a1], %[a1]\n\t"
                     "vpmaddwd %[c0], %[i2], %%ymm15\n\tvpaddd %%ymm15, %[a2], %[a2]\n\t"
                     "vpmaddwd %[c1], %[i0], %%ymm15\n\tvpaddd %%ymm15, %[a3], %[a3]\n\t"
                     "vpmaddwd %[c1], %[i1], %%ymm15\n\tvpaddd %%ymm15, %[a4], %[a4]\n\t"
                     "vpmaddwd %[c1], %[i2], %%ymm15\n\tvpaddd %%ymm15, %[a5], %[a5]\n\t"
                     "vpmaddwd %[c2], %[i0], %%ymm15\n\tvpaddd %%ymm15, %[a6], %[a6]\n\t"
                     "vpmaddwd %[c2], %[i1], %%ymm15\n\tvpaddd %%ymm15, %[a7], %[a7]\n\t"
                     "vpmaddwd %[c2], %[i2], %%ymm15\n\tvpaddd %%ymm15, %[a8], %[a8]"
                     : [a0] "+x"(a0), [a1] "+x"(a1), [a2] "+x"(a2), [a3] "+x"(a3), [a4] "+x"(a4), [a5] "+x"(a5),
                       [a6] "+x"(a6), [a7] "+x"(a7), [a8] "+x"(a8)
                     : [c0] "x"(c0), [c1] "x"(c1), [c2] "x"(c2), [i0] "x"(i0), [i1] "x"(i1), [i2] "x"(i2)
                     : "xmm15");
    // The operands differ, so the sums do too: a0 gains 2 * 3 * 6 = 36 per round and a8 gains 2 *
    // 5 * 8 = 80. Together a lane gains 504 per round.
    const __m256i total = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_add_epi32(a0, a1), _mm256_add_epi32(a2, a3)),
        _mm256_add_epi32(_mm256_add_epi32(a4, a5), _mm256_add_epi32(_mm256_add_epi32(a6, a7), a8)));
    alignas(32) int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), total);
    int64_t sum = 0;
    for (int32_t v : lanes)
        sum += v;
    return sum;
}

// Floats per register. The flop count is multiplied by this, so it must agree with the kernel
// peakFmaFlops picks for the same isa.
int lanes(ml::Isa isa)
{
    return isa == ml::Isa::Avx512 ? 16 : isa == ml::Isa::Avx2 ? 8 : 1;
}

__attribute__((target("avx512f"))) uint64_t readSum512(const uint64_t *data, size_t words)
{
    // Four separate sums keep the loads from waiting on one chain of additions.
    __m512i a = _mm512_setzero_si512(), b = a, c = a, d = a;
    size_t i = 0;
    // Takes 32 words, or 256 bytes, per step. With 70 words the loop covers 64 and the tail loop
    // adds the last 6. The loads are unaligned, so data needs only the alignment of its own type.
    for (; i + 32 <= words; i += 32) {
        a = _mm512_add_epi64(a, _mm512_loadu_si512(data + i));
        b = _mm512_add_epi64(b, _mm512_loadu_si512(data + i + 8));
        c = _mm512_add_epi64(c, _mm512_loadu_si512(data + i + 16));
        d = _mm512_add_epi64(d, _mm512_loadu_si512(data + i + 24));
    }
    alignas(64) uint64_t lanes[8];
    _mm512_store_si512(lanes, _mm512_add_epi64(_mm512_add_epi64(a, b), _mm512_add_epi64(c, d)));
    uint64_t sum = 0;
    for (uint64_t v : lanes)
        sum += v;
    for (; i < words; ++i)
        sum += data[i];
    // Unsigned addition wraps modulo 2^64, so the order of adding does not matter and all three
    // variants return the same value for the same input.
    return sum;
}

__attribute__((target("avx2"))) uint64_t readSum256(const uint64_t *data, size_t words)
{
    __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
    size_t i = 0;
    for (; i + 16 <= words; i += 16) {
        a = _mm256_add_epi64(a, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i)));
        b = _mm256_add_epi64(b, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + 4)));
        c = _mm256_add_epi64(c, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + 8)));
        d = _mm256_add_epi64(d, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + 12)));
    }
    alignas(32) uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i *>(lanes),
                       _mm256_add_epi64(_mm256_add_epi64(a, b), _mm256_add_epi64(c, d)));
    uint64_t sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    for (; i < words; ++i)
        sum += data[i];
    return sum;
}

uint64_t readSumScalar(const uint64_t *data, size_t words)
{
    uint64_t a = 0, b = 0;
    size_t i = 0;
    for (; i + 2 <= words; i += 2)
        a += data[i], b += data[i + 1];
    // Stepping by two leaves at most one word, which is added here; zero words give 0.
    return a + b + (i < words ? data[i] : 0);
}

using WordSum = uint64_t (*)(const uint64_t *, size_t);

WordSum wordSum(ml::Isa isa)
{
    return isa == ml::Isa::Avx512 ? readSum512 : isa == ml::Isa::Avx2 ? readSum256 : readSumScalar;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Every one of pool.size() tasks runs the full number of rounds, so the work grows with the pool
// and the result is a total, not a rate per thread.
double peakFmaFlops(ml::ThreadPool &pool, ml::Isa isa)
{
    const auto rounds = isa == ml::Isa::Avx512 ? fmaRounds512 : isa == ml::Isa::Avx2 ? fmaRounds256 : fmaRoundsScalar;
    std::atomic<double> sink{0};
    const auto run = [&] {
        pool.forEachTask(pool.size(), [&](size_t) { sink = sink + rounds(kFmaRounds); });
    };
    run(); // clocks up, threads awake
    const auto start = std::chrono::steady_clock::now();
    run();
    const double seconds = secondsSince(start);
    benchmark::DoNotOptimize(sink.load());
    // A fused multiply-add counts as two operations. With AVX-512 a round is 2 * 12 * 16 = 384
    // operations per task.
    return 2.0 * kChains * lanes(isa) * double(kFmaRounds) * double(pool.size()) / seconds;
}

double peakInt16MultiplyAdds(ml::Isa isa)
{
    // Small enough that the 32-bit lanes cannot overflow, even when the chains are added together:
    // the assembly kernel reaches 504 * 65,536, about 33 million. Raising it much further needs
    // that sum checked again.
    constexpr size_t kRounds = size_t(1) << 16;
    // AVX-512 alone does not imply VNNI, so the processor is asked as well. Without it the AVX2
    // kernel runs, and the count below must follow the same choice: 9 sums of 8 lanes rather than
    // 12 of 16.
    const bool vnni = isa == ml::Isa::Avx512 && __builtin_cpu_supports("avx512vnni");
    const bool avxVnni = isa == ml::Isa::AvxVnni;
    const auto rounds = vnni ? int16Rounds512 : avxVnni ? int16Rounds256Vnni : int16Rounds256;
    benchmark::DoNotOptimize(rounds(kRounds)); // clocks up
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(rounds(kRounds));
    const double seconds = secondsSince(start);
    // Each 32-bit lane takes two products.
    return 2.0 * (vnni ? kChains * 16 : avxVnni ? kChains * 8 : 9 * 8) * double(kRounds) / seconds;
}

double streamingReadBytesPerSecond(ml::ThreadPool &pool, ml::Isa isa)
{
    // 2^27 words, or 1 GiB, meant to be far larger than the caches so that reads come from memory.
    // It splits into 1,024 tasks of 1 MiB with nothing left over.
    constexpr size_t kWords = (size_t(1) << 30) / sizeof(uint64_t);
    constexpr size_t kWordsPerTask = (size_t(1) << 20) / sizeof(uint64_t);
    // Built on the first call and kept until the process exits, so later calls skip the fill.
    // Writing ones also makes the system back the pages with real memory before any timing.
    static const std::vector<uint64_t> data(kWords, 1);
    const WordSum sum = wordSum(isa);
    std::atomic<uint64_t> sink{0};
    const auto pass = [&] {
        pool.parallelFor(kWords / kWordsPerTask, 1, [&](size_t begin, size_t end) {
            // Task indices become word offsets: the range 2 to 4 starts at word 262,144 and covers
            // 262,144 words. Adding once per range keeps contention on the shared sum low.
            sink += sum(data.data() + begin * kWordsPerTask, (end - begin) * kWordsPerTask);
        });
    };
    pass();
    const auto start = std::chrono::steady_clock::now();
    pass();
    const double seconds = secondsSince(start);
    benchmark::DoNotOptimize(sink.load());
    return double(kWords * sizeof(uint64_t)) / seconds;
}

// Runs the same kernels on a caller's buffer, on the calling thread alone.
uint64_t sumWords(const uint64_t *data, size_t words, ml::Isa isa) { return wordSum(isa)(data, words); }

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string oneMinute;
    // The first field is the one-minute average, kept as the text the kernel wrote. A file that is
    // missing or unreadable gives "?".
    return file >> oneMinute ? oneMinute : std::string("?");
}

// The same field as a number, with an empty result on failure so that it cannot be mistaken for a
// load of zero.
std::optional<double> oneMinuteLoad()
{
    std::ifstream file("/proc/loadavg");
    double oneMinute = 0;
    if (file >> oneMinute)
        return oneMinute;
    return std::nullopt;
}

} // namespace quillora::bench
