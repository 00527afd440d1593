#pragma once

#include <QByteArrayView>

#include <functional>
#include <mutex>
#include <vector>

namespace quillora {

// Cuts ffmpeg's raw output (16 kHz mono, signed 16-bit little-endian) into windows of
// five seconds, each 80000 samples as floats in [-1, 1). Bytes short of a window wait
// for the next read. Reads may come from any thread: the buffer is guarded by a mutex,
// and windows are handed out after it is released, one at a time in stream order.
class PcmChunker {
public:
    using Window = std::vector<float>;
    using WindowCallback = std::function<void(Window)>;

    static constexpr qsizetype kBytesPerSample = 2;
    static constexpr qsizetype kWindowSamples = 80000;
    static constexpr qsizetype kWindowBytes = kWindowSamples * kBytesPerSample;

    explicit PcmChunker(WindowCallback onWindow);

    // Adds one read and hands out every window it completes.
    void append(QByteArrayView bytes);
    // The output has ended: what is buffered is short of a window and is dropped.
    void endOfOutput();
    // Bytes read and not yet handed out in a window.
    qsizetype bufferedBytes() const;

private:
    // Converts whole samples from `bytes` into the pending window, completing windows
    // into `completed`; a trailing odd byte waits in m_oddByte for its partner.
    void take(QByteArrayView bytes, std::vector<Window> &completed);

    WindowCallback m_onWindow;
    mutable std::mutex m_mutex; // guards everything below
    // The buffered bytes, kept already converted: the samples of the window being
    // filled, plus the low byte of a sample whose high byte has not arrived.
    Window m_pending;
    bool m_hasOddByte = false;
    unsigned char m_oddByte = 0;
};

} // namespace quillora
