/*
 * Turns a byte stream cut at arbitrary places into float windows of equal length. append() takes
 * the lock, lets take() convert the bytes and collect full windows, then calls the callback with
 * the lock released. Between reads the state is a partly filled window and perhaps half a sample.
 */
#include "live/pcmchunker.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quillora {
namespace {

// Divided by 32768, not 32767, so the most negative sample is exactly -1.
constexpr float kSampleScale = 1.0f / 32768.0f;

float sampleFrom(unsigned char low, unsigned char high)
{
    // The bytes are joined unsigned and only then read as signed: 0x00 and 0x80 give 0x8000, which
    // is -32768 and so -1.0.
    return float(std::int16_t(std::uint16_t(low) | std::uint16_t(high) << 8)) * kSampleScale;
}

} // namespace

PcmChunker::PcmChunker(WindowCallback onWindow) : m_onWindow(std::move(onWindow))
{
    m_pending.reserve(kWindowSamples);
}

void PcmChunker::append(QByteArrayView bytes)
{
    std::vector<Window> completed;
    {
        std::lock_guard lock(m_mutex);
        take(bytes, completed);
    }
    // Outside the lock, so the callback may call bufferedBytes() or append() without deadlock.
    for (Window &window : completed)
        m_onWindow(std::move(window));
}

void PcmChunker::take(QByteArrayView bytes, std::vector<Window> &completed)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype at = 0;
    const qsizetype size = bytes.size();
    if (m_hasOddByte && size > 0) {
        // There is room for this sample, because the loop below never leaves a full window
        // pending.
        m_pending.push_back(sampleFrom(m_oddByte, data[0]));
        m_hasOddByte = false;
        at = 1;
    }
    while (true) {
        // Tested before the room is worked out: a full window has room for 0 samples, which would
        // end the loop with bytes unread. From empty, 160003 bytes give one window, one pending
        // sample and an odd byte.
        if (qsizetype(m_pending.size()) == kWindowSamples) {
            completed.push_back(std::exchange(m_pending, Window()));
            m_pending.reserve(kWindowSamples);
        }
        const qsizetype samples = std::min((size - at) / kBytesPerSample, kWindowSamples - qsizetype(m_pending.size()));
        if (samples == 0)
            break;
        const qsizetype first = qsizetype(m_pending.size());
        m_pending.resize(first + samples);
        float *out = m_pending.data() + first;
        const unsigned char *in = data + at;
        for (qsizetype i = 0; i < samples; ++i)
            out[i] = sampleFrom(in[2 * i], in[2 * i + 1]);
        at += samples * kBytesPerSample;
    }
    if (at < size) {
        m_oddByte = data[at];
        m_hasOddByte = true;
    }
}

void PcmChunker::endOfOutput()
{
    std::lock_guard lock(m_mutex);
    m_pending.clear();
    // A byte kept from ended output would shift the pairing of all that follows.
    m_hasOddByte = false;
}

qsizetype PcmChunker::bufferedBytes() const
{
    std::lock_guard lock(m_mutex);
    return qsizetype(m_pending.size()) * kBytesPerSample + (m_hasOddByte ? 1 : 0);
}

} // namespace quillora
