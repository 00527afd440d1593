#pragma once

#include "whisper/decodingoptions.h"
#include "whisper/tokenizer.h"
#include "whisper/whisperconfig.h"

#include <cstddef>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace quillora::whisper {

// The pieces of Whisper's decoding that depend only on logits and token ids,
// kept apart from the network so each rule can be checked on its own.

// Tokens never sampled: the options' list, else the model's generation config,
// else Whisper's non-speech symbols; always the task, start, previous-text,
// LM and no-speech control tokens.
std::vector<int> suppressedTokens(const Tokenizer &tokenizer, const WhisperConfig &config,
                                  const DecodingOptions &options);

// Whisper's non-speech symbol list, by encoding each symbol with and without a leading space.
std::vector<int> nonSpeechTokens(const Tokenizer &tokenizer);

void suppress(std::span<float> logits, std::span<const int> tokens);

// The timestamp grammar over `sampled` (tokens after the prompt): the first
// token is a timestamp (no later than maxInitialIndex when given); timestamps
// come in pairs and never go back; a text token may not follow a lone
// closing timestamp; when timestamps together outweigh every text token, a
// timestamp is forced.
void applyTimestampRules(std::span<float> logits, std::span<const int> sampled, const SpecialTokens &special,
                         std::optional<int> maxInitialIndex);

struct SampledToken {
    int token;
    float logProb; // log-probability under the filtered, untempered distribution
};

// Greedy at temperature 0; otherwise samples from the topK most likely tokens
// at that temperature (topK ≤ 0 means all).
SampledToken sampleToken(std::span<const float> logits, float temperature, int topK, std::mt19937 &random);

// len(utf8) / len(zlib(utf8)); repetitive text compresses well and scores high.
double compressionRatio(const std::string &text);

struct WindowDecode {
    std::vector<int> tokens; // sampled tokens, without the final <|endoftext|>
    double sumLogProb = 0;
    double avgLogProb = 0; // sumLogProb / (tokens + 1), the end token counting
    float firstTokenLogProb = 0;
    float noSpeechProb = 0;
    double compressionRatio = 0;
    float temperature = 0;
};

// One window's tokens sampled at one temperature, a step at a time, whichever decoder
// produces the logits: the prompt's logits start it, each sampled token goes to the
// decoder and its logits come back, until the end token or the sample length.
class WindowSampler {
public:
    WindowSampler(const Tokenizer &tokenizer, float temperature, const DecodingOptions &options,
                  const std::vector<int> &suppressList, size_t sampleLength);

    // The prompt's logits at the start-of-transcript row (for the no-speech
    // probability) and at its last row.
    void start(std::span<const float> startOfTranscriptRow, std::span<const float> lastRow);
    // The next token to decode, or none when the window is finished.
    std::optional<int> sample(std::mt19937 &random);
    // The logits of the token sample() gave.
    void advance(std::span<const float> logits) { m_logits.assign(logits.begin(), logits.end()); }
    // The window's result, once sample() has given none.
    WindowDecode finish();

private:
    const Tokenizer &m_tokenizer;
    const DecodingOptions &m_options;
    const std::vector<int> &m_suppressList;
    size_t m_sampleLength;
    std::optional<int> m_maxInitialIndex;
    std::vector<int> m_blank;
    std::vector<float> m_logits;
    WindowDecode m_result;
    bool m_finished = false;
};

// Whether a window's result is poor enough to decode again at a higher temperature.
bool needsFallback(const WindowDecode &result, const DecodingOptions &options);
// Whether a window's log-probabilities, on average or of its first token, fall below
// their thresholds.
bool isUnsure(const WindowDecode &result, const DecodingOptions &options);
// Whether a window counts as silence and is skipped without segments.
bool isSilentWindow(const WindowDecode &result, const DecodingOptions &options);

struct TokenSpan {
    size_t begin;
    size_t end; // exclusive
    double startSeconds;
    double endSeconds;
};

struct WindowSplit {
    std::vector<TokenSpan> segments;
    size_t seekFrames; // how far the window moves the seek position
};

// Cuts a window's tokens into segments at each pair of consecutive timestamps.
// A window that ends in a lone timestamp, or has no timestamp pair, is consumed
// whole (`windowFrames`); otherwise the seek stops at the last closing
// timestamp, so the unfinished tail is decoded again in the next window.
WindowSplit splitWindow(std::span<const int> tokens, const SpecialTokens &special, size_t windowFrames,
                        double timeOffsetSeconds);

} // namespace quillora::whisper
