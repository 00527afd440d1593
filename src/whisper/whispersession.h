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
#include <optional>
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
    // Several separate stretches of at most 30 s (live streams' windows), each decoded
    // once as one window, their decoder steps taken together so that a step reads the
    // weights once for all of them. With timestamps, a window's unfinished last
    // segment is dropped rather than decoded again. One output per window, in order.
    Result<std::vector<TranscriptionOutput>, ml::MlError> transcribeWindows(std::span<const std::span<const float>> windows,
                                                                           const DecodingOptions &options);

    // The pieces transcribe() is made of, public for tests and benchmarks.
    // Encodes mel columns [first, first + frames) (30 s unless a shorter context is asked for).
    const std::vector<float> &encodeWindow(const float *mel, size_t stride, size_t first,
                                           size_t frames = MelFrontEnd::kWindowFrames);
    Decoder &decoder() { return m_decoder; }
    WindowDecode decodeWindow(std::span<const int> prompt, float temperature, const DecodingOptions &options,
                              const std::vector<int> &suppressList, const std::function<bool()> &isCancelled);

private:
    struct LanguageChoice {
        int token = -1;   // none until detected, or for an English-only vocabulary
        std::string code; // empty until detected
        bool detect = false;
    };

    static std::optional<ml::MlError> checkInput(std::span<const float> samples, const DecodingOptions &options);
    Result<LanguageChoice, ml::MlError> chooseLanguage(const DecodingOptions &options) const;
    // Every sequence's language probabilities, from one step over all of them.
    std::vector<std::vector<float>> languageProbabilities(Decoder &decoder);
    std::vector<int> mostLikelyLanguages(Decoder &decoder);
    Result<std::vector<int>, ml::MlError> buildPrompt(const DecodingOptions &options, int languageToken) const;
    size_t startOfTranscriptRow(std::span<const int> prompt) const;
    // The tokens a window may sample after a prompt of that length.
    size_t sampleLength(size_t promptLength, const DecodingOptions &options) const;
    // The windows' prompts decoded at one temperature, side by side in the decoder's sequences.
    std::vector<WindowDecode> decodeWindows(Decoder &decoder, std::span<const size_t> sequences,
                                            std::span<const std::vector<int>> prompts, float temperature,
                                            const DecodingOptions &options, const std::vector<int> &suppressList);
    // Whether the thresholds take the window for speech.
    static bool isSpeech(const WindowDecode &result, const DecodingOptions &options);
    // Adds the window's segments, when it holds speech; returns how far it moves the seek.
    size_t appendSegments(const WindowDecode &result, const DecodingOptions &options, size_t windowFrames,
                          double offsetSeconds, TranscriptionOutput &output) const;
    std::string segmentText(std::span<const int> tokens, bool skipSpecial) const;

    std::shared_ptr<const WhisperModel> m_model;
    ml::ThreadPool &m_pool;
    Encoder m_encoder;
    Decoder m_decoder;
    std::mt19937 m_random;
    bool m_cancelled = false;
};

} // namespace quillora::whisper
