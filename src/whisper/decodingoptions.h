#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillora::whisper {

enum class WhisperTask { Transcribe, Translate };

// How one transcription decodes. Defaults are the engine's own; callers that
// want particular values set every field they care about.
struct DecodingOptions {
    WhisperTask task = WhisperTask::Transcribe;
    // ISO code such as "en"; empty detects the language from the first window.
    std::optional<std::string> language;
    // Forces detection even when a language is given (ignored for English-only vocabularies).
    std::optional<bool> detectLanguage;
    float temperature = 0.f;
    float temperatureIncrementOnFallback = 0.2f;
    int temperatureFallbackCount = 5;
    int sampleLength = 224;
    int topK = 5;
    // Keep control and timestamp tokens out of segment texts.
    bool skipSpecialTokens = false;
    bool withoutTimestamps = false;
    // Latest first timestamp, in seconds; none leaves it free.
    std::optional<float> maxInitialTimestamp;
    // Longest step a window may move the seek position, in frames (10 ms); none is no limit.
    std::optional<int> maxWindowSeek;
    // Start, end pairs in seconds of the audio to decode; an odd last start runs to the end; empty is all.
    std::vector<float> clipTimestamps;
    // No window starts within this many seconds of a clip's end (a guard against hallucinated tails).
    float windowClipTime = 1.0f;
    // Earlier text given as context (after <|startofprev|>), and tokens forced after the prompt.
    std::vector<int> promptTokens;
    std::vector<int> prefixTokens;
    // Suppress " " and <|endoftext|> as the first sampled token.
    bool suppressBlank = false;
    // Tokens never sampled; none takes the model's list (or Whisper's non-speech symbols).
    std::optional<std::vector<int>> suppressTokens;
    std::optional<float> compressionRatioThreshold = 2.4f;
    std::optional<float> logProbThreshold = -1.0f;
    std::optional<float> firstTokenLogProbThreshold = -1.5f;
    std::optional<float> noSpeechThreshold = 0.6f;
    // A window whose log-probabilities stay below their thresholds after its fallback
    // rounds counts as no speech, instead of keeping its last try's text: noise, music
    // or a language the model does not know.
    bool unsureWindowIsSilent = false;
    // Encodes a window shorter than 30 s over its own frames instead of padding it to
    // 30 s of silence: a 5-second window costs about a sixth of the encoder's work.
    // The padding takes part in attention, so the output differs a little.
    bool shortWindowContext = false;
};

} // namespace quillora::whisper
