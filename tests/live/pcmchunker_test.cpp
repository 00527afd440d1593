/*
 * Checks that PcmChunker turns a byte stream of 16-bit little-endian samples into whole windows of
 * floats, however the reads are cut. A numbered test signal is fed in pieces, and each sample of
 * each window is compared with the one its place in the stream calls for. Windows are read
 * straight after append() with no waiting, so the callback must have run by the time it returns.
 * The second test pins the conversion at the ends of the range.
 */
#include "live/pcmchunker.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace quillora {
namespace {

constexpr qsizetype kWindow = PcmChunker::kWindowBytes;

// Sample n of a test signal: every value differs from its neighbours, and both bytes
// of each sample vary, so a shifted or split sample shows.
std::int16_t sampleAt(qsizetype n)
{
    // Sample 0 is 12345 - 32768 = -20423 and sample 1 is -12504. The step 7919 is odd, so values
    // repeat only after 65536 samples.
    return std::int16_t((n * 7919 + 12345) % 65536 - 32768);
}

QByteArray signalBytes(qsizetype byteCount)
{
    QByteArray bytes(byteCount, Qt::Uninitialized);
    for (qsizetype i = 0; i < byteCount; ++i) {
        // Bytes 2k and 2k + 1 both belong to sample k, low byte first. Sample 0, -20423, is 0xb039
        // unsigned, so the stream starts 0x39, 0xb0.
        const auto sample = std::uint16_t(sampleAt(i / 2));
        bytes[i] = char(i % 2 == 0 ? sample & 0xff : sample >> 8);
    }
    return bytes;
}

struct Collected {
    std::vector<std::vector<float>> windows;
    std::vector<qsizetype> bufferedDuringCallback;
};

// In the odd reads the first four add up to exactly one window. The next two, 7 and kWindow - 6,
// make a second and leave 1 byte; 4095 more make 4096, and the last read adds two windows and 3
// bytes. Several reads end in the middle of a sample, which must be joined with the next read.
TEST(PcmChunkerTest, CutsWholeWindowsInStreamOrderWhateverTheReadSizes)
{
    const struct {
        const char *name;
        std::vector<qsizetype> reads; // byte counts, fed one after another
        bool endOfOutput;
        size_t windows;
        qsizetype leftBytes;
    } cases[] = {
        {"one_byte_short_of_a_window", {kWindow - 1}, false, 0, kWindow - 1},
        {"the_last_byte_completes_it", {kWindow - 1, 1}, false, 1, 0},
        {"two_windows_and_a_byte_in_one_read", {2 * kWindow + 1}, false, 2, 1},
        {"odd_reads_across_boundaries", {4097, 1, 3, kWindow - 4101, 7, kWindow - 6, 4095, 2 * kWindow + 3}, false, 4,
         4096 + 3},
        {"end_of_output_drops_a_partial_window", {100000}, true, 0, 0},
        {"end_of_output_after_windows_drops_only_the_rest", {kWindow, 99999}, true, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Collected collected;
        // The callback needs the chunker, which does not exist yet when the lambda is written. The
        // pointer is set before the first append(), the earliest a window can be cut.
        PcmChunker *self = nullptr;
        PcmChunker chunker([&](std::vector<float> window) {
            // Asking for the buffer takes the lock, so this would deadlock if windows
            // were handed out under it.
            collected.bufferedDuringCallback.push_back(self->bufferedBytes());
            collected.windows.push_back(std::move(window));
        });
        self = &chunker;

        const qsizetype total = std::accumulate(c.reads.begin(), c.reads.end(), qsizetype(0));
        const QByteArray stream = signalBytes(total);
        qsizetype at = 0;
        for (const qsizetype size : c.reads) {
            chunker.append(QByteArrayView(stream).sliced(at, size));
            at += size;
            // A full window may not stay in the buffer: it has to go out with the read that
            // completes it.
            EXPECT_LT(chunker.bufferedBytes(), kWindow) << "after the read ending at byte " << at;
        }
        if (c.endOfOutput)
            chunker.endOfOutput();

        ASSERT_EQ(collected.windows.size(), c.windows);
        EXPECT_EQ(chunker.bufferedBytes(), c.leftBytes);
        for (size_t w = 0; w < collected.windows.size(); ++w) {
            const std::vector<float> &window = collected.windows[w];
            ASSERT_EQ(qsizetype(window.size()), PcmChunker::kWindowSamples);
            for (qsizetype i = 0; i < qsizetype(window.size()); ++i) {
                // The index runs on across windows, so a sample lost or doubled at a boundary
                // shows in everything after it.
                const qsizetype n = qsizetype(w) * PcmChunker::kWindowSamples + i;
                // Exact comparison works because a 16-bit integer fits a float and dividing by
                // 32768 only changes the exponent.
                ASSERT_EQ(window[i], float(sampleAt(n)) / 32768.0f) << "window " << w << ", sample " << i;
            }
        }
    }
}

// For example 0x00, 0x40 is 0x4000 = 16384, and 16384 / 32768 = 0.5. With the bytes swapped it
// would be 64 / 32768.
TEST(PcmChunkerTest, ConvertsLittleEndianSamplesOverTwoToTheFifteen)
{
    const struct {
        const char *name;
        unsigned char low, high;
        float expected;
    } cases[] = {
        {"most_negative", 0x00, 0x80, -1.0f},
        {"most_positive", 0xff, 0x7f, 0.999969482421875f},
        {"zero", 0x00, 0x00, 0.0f},
        {"minus_one", 0xff, 0xff, -1.0f / 32768.0f},
        {"one_half", 0x00, 0x40, 0.5f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> window;
        PcmChunker chunker([&](std::vector<float> cut) { window = std::move(cut); });
        // Exactly one window of silence with the sample under test in its last two bytes, so a
        // single append() cuts it and back() is that sample.
        QByteArray bytes(kWindow, '\0');
        bytes[kWindow - 2] = char(c.low);
        bytes[kWindow - 1] = char(c.high);
        chunker.append(bytes);
        ASSERT_EQ(qsizetype(window.size()), PcmChunker::kWindowSamples);
        EXPECT_EQ(window.back(), c.expected);
    }
}

} // namespace
} // namespace quillora
