/*
 * Turns rows of decoder logits into a window's tokens, then judges the tokens and cuts them into
 * timed segments. WindowSampler drives it: start() stores the prompt's last row, sample() masks
 * the stored row in place and picks from it, and the caller passes the picked token's logits to
 * advance() before it samples again. Masks build up in a fixed order, suppression before the
 * timestamp grammar, because the grammar weighs what is still open. finish() then yields a
 * WindowDecode, which the threshold checks read and whose tokens splitWindow() takes.
 */
#include "whisper/decoding.h"

#include "whisper/melfrontend.h"

#include <ml/kernels/softmax.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>

namespace quillora::whisper {

namespace {

// A masked logit has zero weight under softmax, so it also drops out of the normaliser and the
// rest share the full probability.
constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();
constexpr double kSecondsPerTimestamp = 0.02;
constexpr size_t kFramesPerTimestamp = 2;

// Bounds are clamped and an empty or inverted range does nothing, so callers may pass an end
// before the start or a start past the vocabulary.
void maskRange(std::span<float> logits, int begin, int end)
{
    begin = std::max(begin, 0);
    end = std::min(end, int(logits.size()));
    for (int i = begin; i < end; ++i)
        logits[size_t(i)] = kMinusInfinity;
}

} // namespace

std::vector<int> nonSpeechTokens(const Tokenizer &tokenizer)
{
    static const char *const kSymbols[] = {
        "\"", "#", "(", ")", "*", "+", "/", ":", ";", "<", "=", ">", "@", "[", "\\", "]", "^", "_", "`", "{", "|",
        "}", "~", "「", "」", "『", "』", "<<", ">>", "<<<", ">>>", "--", "---", "-(", "-[", "('", "(\"", "((", "))",
        "(((", ")))", "[[", "]]", "{{", "}}", "♪♪", "♪♪♪"};
    static const char *const kMusic[] = {"♩", "♪", "♫", "♬", "♭", "♮", "♯"};
    std::set<int> result;
    // Only the first id of the spaced form is blocked, which leaves a hyphen or apostrophe inside
    // a word open to sampling.
    for (const char *text : {" -", " '"}) {
        const auto ids = tokenizer.encode(text);
        if (!ids.empty())
            result.insert(ids.front());
    }
    // A symbol that encodes to several tokens is normally left out, since blocking its first token
    // would also block other text that starts with it. With `always` set, that first token is
    // blocked all the same.
    const auto add = [&](const std::string &symbol, bool always) {
        for (const std::string &form : {symbol, " " + symbol}) {
            const auto ids = tokenizer.encode(form);
            if (ids.size() == 1 || (always && !ids.empty()))
                result.insert(ids.front());
        }
    };
    for (const char *symbol : kSymbols)
        add(symbol, false);
    for (const char *symbol : kMusic)
        add(symbol, true);
    return {result.begin(), result.end()};
}

std::vector<int> suppressedTokens(const Tokenizer &tokenizer, const WhisperConfig &config,
                                  const DecodingOptions &options)
{
    std::vector<int> tokens;
    // A list that is set but empty still wins over the later sources; then only the control tokens
    // below are suppressed.
    if (options.suppressTokens)
        tokens = *options.suppressTokens;
    else if (config.suppressTokens)
        tokens = *config.suppressTokens;
    else
        tokens = nonSpeechTokens(tokenizer);
    const SpecialTokens &s = tokenizer.special();
    // A negative id means the vocabulary has no such token.
    for (int id : {s.translate, s.transcribe, s.startOfTranscript, s.startOfPrev, s.startOfLm, s.noSpeech})
        if (id >= 0)
            tokens.push_back(id);
    // std::unique drops only adjacent repeats, so the sort has to come first; the chosen list may
    // already hold some of the control tokens.
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    return tokens;
}

// Ids outside the row are ignored, so a list may name tokens this vocabulary lacks.
void suppress(std::span<float> logits, std::span<const int> tokens)
{
    for (int id : tokens)
        if (id >= 0 && size_t(id) < logits.size())
            logits[size_t(id)] = kMinusInfinity;
}

// Each rule only adds masks to those already in the row, and the comparison at the end must come
// last because it counts just the tokens the others left open. timestampBegin has to lie within 1
// to the vocabulary size, as that comparison reads the text part and the timestamp part
// separately.
void applyTimestampRules(std::span<float> logits, std::span<const int> sampled, const SpecialTokens &special,
                         std::optional<int> maxInitialIndex)
{
    const int begin = special.timestampBegin;
    const int vocab = int(logits.size());
    if (special.noTimestamps >= 0 && special.noTimestamps < vocab)
        logits[size_t(special.noTimestamps)] = kMinusInfinity;

    const size_t n = sampled.size();
    const bool lastWasTimestamp = n >= 1 && sampled[n - 1] >= begin;
    // With a single token sampled there is no predecessor, and it counts as a timestamp, so the
    // opening timestamp is read as a segment start and not as a close.
    const bool penultimateWasTimestamp = n < 2 || sampled[n - 2] >= begin;
    if (lastWasTimestamp) {
        if (penultimateWasTimestamp)
            maskRange(logits, begin, vocab); // a segment just opened: text must follow
        else
            maskRange(logits, 0, special.endOfText); // a segment just closed: a timestamp or the end
    }

    int lastTimestamp = -1;
    for (int token : sampled)
        if (token >= begin)
            lastTimestamp = token;
    // Say the last timestamp is begin + 50. Right after it closed a segment the floor is begin +
    // 50, so the next segment may start at the same instant. Once text has followed, the floor is
    // begin + 51, so the close falls later than the start.
    if (lastTimestamp >= 0) {
        // Timestamps never go back, and a new segment must not be empty.
        const int floor = (lastWasTimestamp && !penultimateWasTimestamp) ? lastTimestamp : lastTimestamp + 1;
        maskRange(logits, begin, floor);
    }

    // Everything below the timestamps is masked, the end token included. A maxInitialIndex of 50
    // leaves indices 0 to 50 open, that is 0 to 1 second.
    if (n == 0) {
        maskRange(logits, 0, begin);
        if (maxInitialIndex)
            maskRange(logits, begin + *maxInitialIndex + 1, vocab);
    }

    // Timestamps' total log-probability against the best text token's; the
    // shared normaliser cancels, so raw logits compare the same way.
    const double timestampMass = ml::logSumExp(logits.data() + begin, size_t(vocab - begin));
    // Three timestamps with logit 1.0 have a mass of 1 + ln 3, about 2.1, and beat a best text
    // logit of 2.0 although none of them does so alone.
    const float bestText = *std::max_element(logits.begin(), logits.begin() + begin);
    if (timestampMass > double(bestText))
        maskRange(logits, 0, begin);
}

SampledToken sampleToken(std::span<const float> logits, float temperature, int topK, std::mt19937 &random)
{
    // Taken over the whole row and without the temperature, so log-probabilities from different
    // temperatures compare against the same thresholds.
    const double normaliser = ml::logSumExp(logits.data(), logits.size());
    int chosen = int(std::max_element(logits.begin(), logits.end()) - logits.begin());
    if (temperature > 0.f) {
        std::vector<int> order(logits.size());
        std::iota(order.begin(), order.end(), 0);
        size_t keep = topK > 0 ? std::min(order.size(), size_t(topK)) : order.size();
        // Only the first `keep` entries come out sorted, which is all the sampling reads.
        std::partial_sort(order.begin(), order.begin() + long(keep), order.end(),
                          [&](int a, int b) { return logits[size_t(a)] > logits[size_t(b)]; });
        // Masked tokens sort last, so they are trimmed from the end: topK 5 with three open tokens
        // keeps three. At least one candidate stays.
        while (keep > 1 && logits[size_t(order[keep - 1])] == kMinusInfinity)
            --keep;
        std::vector<double> weights(keep);
        // Subtracting the top logit makes the largest weight exp(0) = 1. Without it a logit of 30
        // at temperature 0.04 would need exp(750), which overflows a double.
        const double top = logits[size_t(order[0])];
        for (size_t i = 0; i < keep; ++i)
            weights[i] = std::exp((double(logits[size_t(order[i])]) - top) / temperature);
        std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
        chosen = order[pick(random)];
    }
    return {chosen, float(double(logits[size_t(chosen)]) - normaliser)};
}

// Empty text and a failed compression both give 0, which reads as not repetitive. 240 bytes that
// shrink to 80 give 3.0, above the default threshold of 2.4.
double compressionRatio(const std::string &text)
{
    if (text.empty())
        return 0;
    // compressBound gives the worst case for the buffer; compress2 then overwrites `size` with the
    // bytes really written, which the ratio uses.
    uLongf size = compressBound(uLong(text.size()));
    std::vector<Bytef> buffer(size);
    if (compress2(buffer.data(), &size, reinterpret_cast<const Bytef *>(text.data()), uLong(text.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return 0;
    return double(text.size()) / double(size);
}

// The tokenizer, the options and the suppress list are held by reference and must outlive the
// sampler. A sample length of 0 is raised to 1.
WindowSampler::WindowSampler(const Tokenizer &tokenizer, float temperature, const DecodingOptions &options,
                             const std::vector<int> &suppressList, size_t sampleLength)
    : m_tokenizer(tokenizer),
      m_options(options),
      m_suppressList(suppressList),
      m_sampleLength(std::max<size_t>(sampleLength, 1)),
      m_blank(tokenizer.encode(" "))
{
    // Converts seconds to a timestamp index, 1.0 s to 50; rounding absorbs the float error of the
    // division.
    if (options.maxInitialTimestamp)
        m_maxInitialIndex = int(std::round(*options.maxInitialTimestamp / 0.02f));
    m_result.temperature = temperature;
}

void WindowSampler::start(std::span<const float> startOfTranscriptRow, std::span<const float> lastRow)
{
    const int noSpeech = m_tokenizer.special().noSpeech;
    if (noSpeech >= 0) {
        // The softmax works in place, so it runs on a copy. It needs the unmasked row, because
        // sample() later suppresses the no-speech token.
        std::vector<float> probabilities(startOfTranscriptRow.begin(), startOfTranscriptRow.end());
        ml::softmaxRows(probabilities.data(), 1, probabilities.size());
        m_result.noSpeechProb = probabilities[size_t(noSpeech)];
    }
    advance(lastRow);
}

// Masks stay in m_logits, so each call needs a fresh row from advance(). After the end token or
// the length limit, further calls return none.
std::optional<int> WindowSampler::sample(std::mt19937 &random)
{
    if (m_finished)
        return std::nullopt;
    const SpecialTokens &s = m_tokenizer.special();
    // Matters chiefly without timestamps; with them the first-token rule masks text and the end
    // token anyway.
    if (m_options.suppressBlank && m_result.tokens.empty()) {
        suppress(m_logits, m_blank);
        m_logits[size_t(s.endOfText)] = kMinusInfinity;
    }
    suppress(m_logits, m_suppressList);
    if (!m_options.withoutTimestamps)
        applyTimestampRules(m_logits, m_result.tokens, s, m_maxInitialIndex);
    const SampledToken next = sampleToken(m_logits, m_result.temperature, m_options.topK, random);
    if (m_result.tokens.empty())
        m_result.firstTokenLogProb = next.logProb;
    // Added before the end check, so the end token's log-probability is part of the sum that
    // finish() averages.
    m_result.sumLogProb += next.logProb;
    if (next.token == s.endOfText) {
        m_finished = true;
        return std::nullopt;
    }
    m_result.tokens.push_back(next.token);
    // The token that reaches the limit is kept in the result but not returned, which spares the
    // decoder a step whose logits nobody would sample.
    if (m_result.tokens.size() >= m_sampleLength) {
        m_finished = true;
        return std::nullopt;
    }
    return next.token;
}

// Moves the result out, so call it once. The + 1 keeps the divisor above zero when the end token
// came first.
WindowDecode WindowSampler::finish()
{
    m_result.avgLogProb = m_result.sumLogProb / double(m_result.tokens.size() + 1);
    std::vector<int> text;
    // Timestamps and control tokens sit at or above endOfText and are dropped, so that only spoken
    // text affects the compression ratio.
    for (int token : m_result.tokens)
        if (token < m_tokenizer.special().endOfText)
            text.push_back(token);
    m_result.compressionRatio = compressionRatio(m_tokenizer.decode(text, true));
    return std::move(m_result);
}

// An unset threshold turns its test off. A window that ended at once has no tokens and is not
// judged by its first log-probability.
bool isUnsure(const WindowDecode &result, const DecodingOptions &options)
{
    if (options.logProbThreshold && result.avgLogProb < *options.logProbThreshold)
        return true;
    return options.firstTokenLogProbThreshold && !result.tokens.empty() &&
           result.firstTokenLogProb < *options.firstTokenLogProbThreshold;
}

// The silence test comes last so that it can also cancel a compression verdict. With the defaults,
// a no-speech probability of 0.7 and an average of -1.2 give no retry.
bool needsFallback(const WindowDecode &result, const DecodingOptions &options)
{
    bool fallback = isUnsure(result, options);
    if (options.compressionRatioThreshold && result.compressionRatio > *options.compressionRatioThreshold)
        fallback = true;
    // Silence decodes badly at every temperature; retrying it only costs time.
    if (options.noSpeechThreshold && options.logProbThreshold && result.noSpeechProb > *options.noSpeechThreshold &&
        result.avgLogProb < *options.logProbThreshold)
        fallback = false;
    return fallback;
}

// With the defaults, a no-speech probability of 0.7 is silence at an average of -1.2 but not at
// -0.5. Without a log-probability threshold, the no-speech estimate decides alone.
bool isSilentWindow(const WindowDecode &result, const DecodingOptions &options)
{
    if (!options.noSpeechThreshold || result.noSpeechProb <= *options.noSpeechThreshold)
        return false;
    // A confident transcript overrides the no-speech estimate.
    return !(options.logProbThreshold && result.avgLogProb > *options.logProbThreshold);
}

// Writing T50 for timestamp index 50, the tokens T0 a T50 T50 b T120 T120 c are cut at 3 and 6.
// That gives segments of 0 to 1.0 s and 1.0 to 2.4 s and a seek of 240 frames, and c is left for
// the next window.
WindowSplit splitWindow(std::span<const int> tokens, const SpecialTokens &special, size_t windowFrames,
                        double timeOffsetSeconds)
{
    const int begin = special.timestampBegin;
    const auto isTimestamp = [&](size_t i) { return tokens[i] >= begin; };
    const auto seconds = [&](int token) { return timeOffsetSeconds + double(token - begin) * kSecondsPerTimestamp; };
    const size_t n = tokens.size();
    const bool singleTimestampEnding = n >= 2 && !isTimestamp(n - 2) && isTimestamp(n - 1);

    std::vector<size_t> cuts;
    for (size_t i = 1; i < n; ++i)
        if (isTimestamp(i) && isTimestamp(i - 1))
            cuts.push_back(i);

    WindowSplit split;
    if (!cuts.empty()) {
        // The tail after the last pair, such as b T120, is a complete segment too, so the end of
        // the tokens serves as its cut.
        if (singleTimestampEnding)
            cuts.push_back(n);
        size_t last = 0;
        for (size_t cut : cuts) {
            // Reads the first token of a span as its start time, which relies on the window
            // opening with a timestamp, as applyTimestampRules forces.
            if (cut > last)
                split.segments.push_back({last, cut, seconds(tokens[last]), seconds(tokens[cut - 1])});
            last = cut;
        }
        if (singleTimestampEnding) {
            split.seekFrames = windowFrames;
        } else {
            const size_t lastPosition = size_t(tokens[last - 1] - begin);
            split.seekFrames = lastPosition * kFramesPerTimestamp;
        }
        return split;
    }

    double duration = double(windowFrames) * MelFrontEnd::kSecondsPerFrame;
    int lastTimestamp = -1;
    for (size_t i = 0; i < n; ++i)
        if (isTimestamp(i))
            lastTimestamp = tokens[i];
    // T0 a T120 lasts 2.4 s. A lone T0 says nothing about the end, so the full window length
    // stands.
    if (lastTimestamp > begin)
        duration = double(lastTimestamp - begin) * kSecondsPerTimestamp;
    if (n > 0)
        split.segments.push_back({0, n, timeOffsetSeconds, timeOffsetSeconds + duration});
    // Set even when there are no tokens, so the seek position still moves on.
    split.seekFrames = windowFrames;
    return split;
}

} // namespace quillora::whisper
