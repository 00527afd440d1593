#pragma once

#include "whisper/decoder.h"
#include "whisper/decoding.h"
#include "whisper/decodingoptions.h"
#include "whisper/encoder.h"
#include "whisper/melfrontend.h"
#include "whisper/whispermodel.h"

#include <ml/mlerror.h>

#include <base/result.h>

#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace quillora::ml {
class ThreadPool;
}

namespace quillora::whisper {

struct TranscriptSegmentResult {
    float startSeconds;
    float endSeconds;
    std::string text;
};

struct TranscriptionCallbacks {
    // Called once per 30 seconds of audio consumed, with the window's index
    // from 0 (the last, shorter window of a file counts too). Returning false
    // stops the run; the segments decoded so far are returned.
    std::function<bool(int windowIndex)> progress;
    // Polled between tokens; true ends the run with an error.
    std::function<bool()> isCancelled;
};

struct TranscriptionOutput {
    std::vector<TranscriptSegmentResult> segments;
    std::string language; // the code used, given or detected
};

// One transcription's state over a shared model: encoder and decoder buffers,
// caches and the sampling generator. Not for use by two threads at once; run
// one session per concurrent transcription.
class WhisperSession {
public:
    WhisperSession(std::shared_ptr<const WhisperModel> model, ml::ThreadPool &pool);

    // 16 kHz mono samples in [−1, 1].
    Result<TranscriptionOutput, ml::MlError> transcribe(std::span<const float> samples, const DecodingOptions &options,
                                                        const TranscriptionCallbacks &callbacks = {});

    // The pieces transcribe() is made of, public for tests and benchmarks.
    // Encodes mel columns [first, first + frames) (30 s unless a shorter context is asked for).
    const std::vector<float> &encodeWindow(const float *mel, size_t stride, size_t first,
                                           size_t frames = MelFrontEnd::kWindowFrames);
    Decoder &decoder() { return m_decoder; }
    // Language probabilities over the vocabulary's language tokens for the encoded window.
    std::vector<float> languageProbabilities();
    WindowDecode decodeWindow(std::span<const int> prompt, float temperature, const DecodingOptions &options,
                              const std::vector<int> &suppressList, const std::function<bool()> &isCancelled);

private:
    Result<std::vector<int>, ml::MlError> buildPrompt(const DecodingOptions &options, int languageToken) const;
    std::string segmentText(std::span<const int> tokens, bool skipSpecial) const;

    std::shared_ptr<const WhisperModel> m_model;
    ml::ThreadPool &m_pool;
    Encoder m_encoder;
    Decoder m_decoder;
    std::mt19937 m_random;
    bool m_cancelled = false;
};

} // namespace quillora::whisper
