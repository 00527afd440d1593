/*
 * Turns audio samples into timed text segments with an encoder and decoder that read one shared
 * set of weights. For a long recording, the mel spectrogram is computed once. A seek position then
 * walks through it: encode a window, build a prompt, sample tokens at rising temperatures until
 * the result is accepted, append segments, move on by what they covered. The batch path instead
 * gives every window a sequence in one decoder and steps them together. Both paths draw from the
 * session's single random generator and reuse its encoder. In either, encoder output must be set
 * before language detection or decoding.
 */
#include "whisper/whispersession.h"

#include <ml/kernels/softmax.h>
#include <ml/threadpool.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>

namespace quillora::whisper {

namespace {

constexpr size_t kWindowFrames = MelFrontEnd::kWindowFrames;
// Bounds the retries alone; a first temperature above it is still tried.
constexpr float kMaxTemperature = 1.0f;

// Mel frames from begin up to, but not including, end.
struct FrameRange {
    size_t begin;
    size_t end;
};

// Reads the timestamps as start, end, start, end in seconds. An odd count leaves the last clip
// open to the end of the audio: at 0.01 s a frame, {5, 10, 20} over 4500 frames gives 500 to 1000
// and 2000 to 4500.
std::vector<FrameRange> clipRanges(const std::vector<float> &clipTimestamps, size_t contentFrames)
{
    if (clipTimestamps.empty())
        return {{0, contentFrames}};
    // Negative times become frame 0 and times past the audio become contentFrames, so a range
    // cannot reach outside the content.
    const auto toFrames = [&](float seconds) {
        const double frames = std::round(std::max(0.0, double(seconds)) / MelFrontEnd::kSecondsPerFrame);
        return std::min(contentFrames, size_t(frames));
    };
    std::vector<FrameRange> ranges;
    for (size_t i = 0; i < clipTimestamps.size(); i += 2) {
        const size_t begin = toFrames(clipTimestamps[i]);
        const size_t end = i + 1 < clipTimestamps.size() ? toFrames(clipTimestamps[i + 1]) : contentFrames;
        // Empty and reversed pairs are dropped here. Overlapping or unordered ones pass through,
        // and transcribe() copes with them by not moving its seek backwards.
        if (end > begin)
            ranges.push_back({begin, end});
    }
    return ranges;
}

// The frames a window is encoded over: a short context covers the window's own frames,
// rounded up to whole positions.
size_t contextFrames(size_t windowFrames, const DecodingOptions &options)
{
    // Two mel frames make one encoder position, so an odd count goes up by one: 1001 frames become
    // 1002. The cap holds the result to a full window.
    return options.shortWindowContext ? std::min(kWindowFrames, (windowFrames + 1) / 2 * 2) : kWindowFrames;
}

// The temperature of a fallback attempt (0 is the first try), or none past the highest.
std::optional<float> fallbackTemperature(const DecodingOptions &options, int attempt)
{
    // Starting from 0 with an increment of 0.2, attempt 3 runs at 0.6.
    const float temperature = options.temperature + float(attempt) * options.temperatureIncrementOnFallback;
    // The small tolerance keeps a step meant to land exactly on the maximum from being lost to
    // float rounding.
    if (attempt > 0 && temperature > kMaxTemperature + 1e-6f)
        return std::nullopt;
    return temperature;
}

} // namespace

// The encoder and decoder are built from *m_model, so m_model has to stay declared before them:
// members are initialised in declaration order and destroyed in reverse. The generator starts from
// a fixed seed and runs on from one call to the next, so sampled results can depend on what the
// session decoded earlier.
WhisperSession::WhisperSession(std::shared_ptr<const WhisperModel> model, ml::ThreadPool &pool)
    : m_model(std::move(model)), m_pool(pool), m_encoder(*m_model, pool), m_decoder(*m_model, pool), m_random(0)
{
}

const std::vector<float> &WhisperSession::encodeWindow(const float *mel, size_t stride, size_t first, size_t frames)
{
    const auto &encoded = m_encoder.encode(mel, stride, first, frames);
    // The decoder wants the number of encoder rows, which is the value count divided by the model
    // width. A full window gives 1500, a shorter context fewer.
    m_decoder.setEncoderOutput(encoded.data(), encoded.size() / size_t(m_model->config().dModel));
    return encoded;
}

// Feeds each sequence the start-of-transcript token alone and reads the logits that follow it.
// Every sequence needs its encoder output set beforehand. Sequences are reset before the step and
// again after it, so whatever they held is lost and the probe token does not linger.
std::vector<std::vector<float>> WhisperSession::languageProbabilities(Decoder &decoder)
{
    const SpecialTokens &s = m_model->tokenizer().special();
    const size_t vocab = size_t(m_model->config().vocabSize);
    const int sot = s.startOfTranscript;
    const size_t row = 0;
    std::vector<Decoder::Rows> groups;
    for (size_t sequence = 0; sequence < decoder.sequences(); ++sequence) {
        decoder.reset(sequence);
        // The spans point at the locals sot and row, shared by all groups, so both must outlive
        // the forward call.
        groups.push_back({sequence, std::span<const int>(&sot, 1), std::span<const size_t>(&row, 1)});
    }
    const auto &logits = decoder.forward(groups);
    std::vector<std::vector<float>> languages;
    for (size_t sequence = 0; sequence < decoder.sequences(); ++sequence) {
        // The logits hold one vocabulary-sized row per sequence in group order, so sequence 2
        // starts at 2 * vocab.
        const auto first = logits.begin() + long(sequence * vocab);
        // lastLanguage is inclusive, hence the + 1. Taking the softmax over this slice alone makes
        // the languages' probabilities sum to 1, whatever the other tokens score.
        languages.emplace_back(first + s.firstLanguage, first + s.lastLanguage + 1);
        ml::softmaxRows(languages.back().data(), 1, languages.back().size());
        decoder.reset(sequence);
    }
    return languages;
}

// Relies on the language tokens being consecutive: the index of the highest probability is added
// to firstLanguage to get the token. On a tie the lower token wins.
std::vector<int> WhisperSession::mostLikelyLanguages(Decoder &decoder)
{
    std::vector<int> tokens;
    for (const std::vector<float> &probabilities : languageProbabilities(decoder)) {
        const auto best = std::max_element(probabilities.begin(), probabilities.end()) - probabilities.begin();
        tokens.push_back(m_model->tokenizer().special().firstLanguage + int(best));
    }
    return tokens;
}

// Lays out the prompt as earlier text, start of transcript, language, task, the no-timestamps
// mark, then the caller's prefix; parts that do not apply are left out. It fails if the task has
// no token, a token is outside the vocabulary, or too little room remains.
Result<std::vector<int>, ml::MlError> WhisperSession::buildPrompt(const DecodingOptions &options,
                                                                 int languageToken) const
{
    const SpecialTokens &s = m_model->tokenizer().special();
    std::vector<int> prompt;
    const size_t half = m_decoder.capacity() / 2;
    if (!options.promptTokens.empty() && s.startOfPrev >= 0) {
        prompt.push_back(s.startOfPrev);
        // Earlier text may take half the decoder's capacity, its leading mark included, and the
        // newest tokens are the ones kept. With a capacity of 448, half is 224, so at most the
        // last 223 tokens stay.
        const size_t keep = std::min(options.promptTokens.size(), half - 1);
        prompt.insert(prompt.end(), options.promptTokens.end() - long(keep), options.promptTokens.end());
    }
    prompt.push_back(s.startOfTranscript);
    // An English-only vocabulary has no language tokens, and its prompt carries neither language
    // nor task.
    if (s.languageCount() > 0) {
        prompt.push_back(languageToken);
        const int task = options.task == WhisperTask::Translate ? s.translate : s.transcribe;
        if (task < 0)
            return Failure{ml::MlError{"This model cannot translate"}};
        prompt.push_back(task);
    }
    if (options.withoutTimestamps)
        prompt.push_back(s.noTimestamps);
    prompt.insert(prompt.end(), options.prefixTokens.begin(), options.prefixTokens.end());
    // Prompt and prefix tokens come straight from the options, and a special token the model lacks
    // may be negative, so the whole prompt is checked before the decoder sees it.
    for (int token : prompt)
        if (token < 0 || token >= m_model->config().vocabSize)
            return Failure{ml::MlError{"A prompt token lies outside the vocabulary"}};
    // At least two positions stay free: with a capacity of 448 the longest accepted prompt is 446.
    // This also keeps the subtraction in sampleLength() from wrapping.
    if (prompt.size() + 1 >= m_decoder.capacity())
        return Failure{ml::MlError{"The prompt leaves no room to decode"}};
    return prompt;
}

// The prompt must not exceed the capacity, as the subtraction is unsigned. With a capacity of 448,
// a prompt of 300 and a requested length of 224, the answer is 148.
size_t WhisperSession::sampleLength(size_t promptLength, const DecodingOptions &options) const
{
    return std::min(size_t(std::max(options.sampleLength, 1)), m_decoder.capacity() - promptLength);
}

// Decodes one window against the encoder output last set on m_decoder. The prompt must be
// non-empty and contain the start-of-transcript token. The whole prompt runs in one forward pass,
// then the loop feeds back one sampled token at a time until the sampler returns none.
WindowDecode WhisperSession::decodeWindow(std::span<const int> prompt, float temperature,
                                          const DecodingOptions &options, const std::vector<int> &suppressList,
                                          const std::function<bool()> &isCancelled)
{
    const size_t vocab = size_t(m_model->config().vocabSize);
    // Logits are wanted at two prompt rows: the start-of-transcript token and the last token,
    // whose row predicts the first new one. They come back in this order, one vocabulary-sized row
    // after the other.
    const size_t rows[] = {startOfTranscriptRow(prompt), prompt.size() - 1};
    WindowSampler sampler(m_model->tokenizer(), temperature, options, suppressList, sampleLength(prompt.size(), options));
    m_decoder.reset();
    const auto &first = m_decoder.forward(prompt, rows);
    sampler.start(std::span(first).first(vocab), std::span(first).subspan(vocab, vocab));
    for (;;) {
        if (isCancelled && isCancelled()) {
            // A cancelled run still returns what the sampler has. The flag is what tells
            // transcribe() to discard it.
            m_cancelled = true;
            break;
        }
        const std::optional<int> next = sampler.sample(m_random);
        if (!next)
            break;
        const size_t row = 0;
        sampler.advance(m_decoder.forward(std::span<const int>(&*next, 1), std::span<const size_t>(&row, 1)));
    }
    return sampler.finish();
}

// The batched form of decodeWindow(): prompts[i] runs in decoder sequence sequences[i], and
// results keep that order. Every sequence named must already hold its encoder output.
std::vector<WindowDecode> WhisperSession::decodeWindows(Decoder &decoder, std::span<const size_t> sequences,
                                                        std::span<const std::vector<int>> prompts, float temperature,
                                                        const DecodingOptions &options,
                                                        const std::vector<int> &suppressList)
{
    const size_t vocab = size_t(m_model->config().vocabSize);
    std::vector<WindowSampler> samplers;
    std::vector<std::array<size_t, 2>> promptRows;
    std::vector<Decoder::Rows> groups;
    samplers.reserve(sequences.size());
    // The groups keep spans into these elements, so the vector must not reallocate while it is
    // filled.
    promptRows.reserve(sequences.size());
    for (size_t i = 0; i < sequences.size(); ++i) {
        samplers.emplace_back(m_model->tokenizer(), temperature, options, suppressList,
                              sampleLength(prompts[i].size(), options));
        promptRows.push_back({startOfTranscriptRow(prompts[i]), prompts[i].size() - 1});
        decoder.reset(sequences[i]);
        groups.push_back({sequences[i], prompts[i], promptRows.back()});
    }
    // Each group asks for two rows, so window i owns rows 2i and 2i + 1: window 1 starts from rows
    // 2 and 3.
    const std::vector<float> *logits = &decoder.forward(groups);
    for (size_t i = 0; i < sequences.size(); ++i)
        samplers[i].start(std::span(*logits).subspan(2 * i * vocab, vocab),
                          std::span(*logits).subspan((2 * i + 1) * vocab, vocab));

    // Each step decodes the windows still going, one token each; a window that ends drops out.
    std::vector<size_t> going(sequences.size());
    std::iota(going.begin(), going.end(), 0);
    // Sized up front, with one slot per window, because the groups point into it during the
    // forward call.
    std::vector<int> tokens(sequences.size());
    const size_t logitRow = 0;
    while (!going.empty()) {
        groups.clear();
        std::vector<size_t> stepped;
        for (size_t i : going) {
            // Windows draw in turn from one generator, so a window's sampled tokens can depend on
            // which others run beside it.
            if (const std::optional<int> next = samplers[i].sample(m_random)) {
                tokens[i] = *next;
                stepped.push_back(i);
                groups.push_back({sequences[i], std::span<const int>(&tokens[i], 1), std::span(&logitRow, 1)});
            }
        }
        going = std::move(stepped);
        if (going.empty())
            break;
        logits = &decoder.forward(groups);
        // Logit rows follow the windows still going, not the original numbering. If windows 0 and
        // 2 remain, row 1 belongs to samplers[2].
        for (size_t g = 0; g < going.size(); ++g)
            samplers[going[g]].advance(std::span(*logits).subspan(g * vocab, vocab));
    }
    std::vector<WindowDecode> results;
    for (WindowSampler &sampler : samplers)
        results.push_back(sampler.finish());
    return results;
}

// The token is not at row 0 when earlier text precedes it: the leading mark and five text tokens
// put it at row 6. If it were absent, the result would be prompt.size(), which is no valid row.
size_t WhisperSession::startOfTranscriptRow(std::span<const int> prompt) const
{
    const int sot = m_model->tokenizer().special().startOfTranscript;
    return size_t(std::find(prompt.begin(), prompt.end(), sot) - prompt.begin());
}

std::string WhisperSession::segmentText(std::span<const int> tokens, bool skipSpecial) const
{
    return m_model->tokenizer().decode(tokens, skipSpecial);
}

// A given language is used and an unknown one is an error, but an English-only model ignores it
// and keeps token -1. Without an explicit detectLanguage, detection runs exactly when no language
// is given; setting it to true detects even over a given one.
Result<WhisperSession::LanguageChoice, ml::MlError> WhisperSession::chooseLanguage(const DecodingOptions &options) const
{
    const Tokenizer &tokenizer = m_model->tokenizer();
    const SpecialTokens &s = tokenizer.special();
    LanguageChoice choice;
    const bool multilingual = s.languageCount() > 0;
    const bool hasLanguage = options.language && !options.language->empty();
    if (multilingual && hasLanguage) {
        const auto token = tokenizer.languageToken(*options.language);
        if (!token)
            return Failure{ml::MlError{"Whisper does not know the language “" + *options.language + "”"}};
        choice.token = *token;
        choice.code = *options.language;
    }
    choice.detect = multilingual && options.detectLanguage.value_or(!hasLanguage);
    // Detection was turned off and no language given, so English is assumed, or the first language
    // if the vocabulary has no English token.
    if (multilingual && !choice.detect && choice.token < 0) {
        choice.token = tokenizer.languageToken("en").value_or(s.firstLanguage);
        choice.code = tokenizer.languageCode(choice.token);
    }
    return choice;
}

std::optional<ml::MlError> WhisperSession::checkInput(std::span<const float> samples, const DecodingOptions &options)
{
    // Written as a negated comparison so that a NaN temperature is rejected too.
    if (options.sampleLength <= 0 || options.temperatureFallbackCount < 0 || !(options.temperature >= 0.f))
        return ml::MlError{"Invalid decoding options"};
    for (float v : samples)
        if (!std::isfinite(v))
            return ml::MlError{"The audio holds samples that are not numbers"};
    return std::nullopt;
}

bool WhisperSession::isSpeech(const WindowDecode &result, const DecodingOptions &options)
{
    if (isSilentWindow(result, options))
        return false;
    return !(options.unsureWindowIsSilent && isUnsure(result, options));
}

// A window not taken for speech adds nothing and is skipped whole. Otherwise the return value is
// where the split says to resume: 2480 of 3000 frames makes the next window start at frame 2480.
// The offset shifts segment times from the window to the whole recording.
size_t WhisperSession::appendSegments(const WindowDecode &result, const DecodingOptions &options, size_t windowFrames,
                                      double offsetSeconds, TranscriptionOutput &output) const
{
    if (!isSpeech(result, options))
        return windowFrames;
    const WindowSplit split = splitWindow(result.tokens, m_model->tokenizer().special(), windowFrames, offsetSeconds);
    for (const TokenSpan &span : split.segments) {
        std::span<const int> tokens(result.tokens.data() + span.begin, span.end - span.begin);
        // An end before the start is raised to it, giving a zero-length segment rather than a
        // negative one.
        output.segments.push_back({float(span.startSeconds), float(std::max(span.endSeconds, span.startSeconds)),
                                   segmentText(tokens, options.skipSpecialTokens)});
    }
    // A window must move the seek forward, or the same audio would be decoded forever.
    return split.seekFrames > 0 ? std::min(split.seekFrames, windowFrames) : windowFrames;
}

// An error or a cancellation discards the segments gathered so far, whereas a progress callback
// that returns false ends the loop and returns them.
Result<TranscriptionOutput, ml::MlError> WhisperSession::transcribe(std::span<const float> samples,
                                                                    const DecodingOptions &options,
                                                                    const TranscriptionCallbacks &callbacks)
{
    const Tokenizer &tokenizer = m_model->tokenizer();
    if (auto invalid = checkInput(samples, options))
        return Failure{*invalid};
    auto language = chooseLanguage(options);
    if (!language)
        return Failure{language.error()};

    TranscriptionOutput output;
    output.language = language->code;
    int languageToken = language->token;

    // The session is reusable, so a cancellation from an earlier run must not end this one.
    m_cancelled = false;
    const std::vector<int> suppressList = suppressedTokens(tokenizer, m_model->config(), options);
    const std::vector<float> mel = m_model->melFrontEnd().compute(samples, m_pool);
    const size_t stride = MelFrontEnd::frameCount(samples.size());
    // Counts whole hops of real samples. Audio shorter than one hop has no content frames, so
    // nothing is decoded and the segments stay empty.
    const size_t contentFrames = samples.size() / MelFrontEnd::kHop;
    // A remainder at a clip's end no longer than this is not decoded. At 0.01 s a frame, a clip
    // time of 1 s is 100 frames, so a clip ending at 4500 is finished once the seek reaches 4400.
    // It is signed because the subtraction below may go negative on a short clip.
    const long clipGuard = long(std::lround(std::max(0.f, options.windowClipTime) / MelFrontEnd::kSecondsPerFrame));

    const size_t totalWindows = (contentFrames + kWindowFrames - 1) / kWindowFrames;
    size_t reported = 0;
    bool stopped = false;
    // Progress counts fixed 30 s stretches, not decoded windows, which may advance by less. With
    // 4500 content frames, index 0 is reported once the seek reaches 3000 and index 1 at 4500; a
    // seek of 2480 reports nothing.
    const auto reportUpTo = [&](size_t frames) {
        while (!stopped && reported < totalWindows && std::min((reported + 1) * kWindowFrames, contentFrames) <= frames)
            if (callbacks.progress && !callbacks.progress(int(reported++)))
                stopped = true;
            else if (!callbacks.progress)
                ++reported;
    };

    bool detected = false;
    size_t seek = 0;
    for (const FrameRange &clip : clipRanges(options.clipTimestamps, contentFrames)) {
        // A clip that overlaps an earlier one resumes where decoding stopped, so the same audio is
        // not transcribed twice.
        seek = std::max(seek, clip.begin);
        while (!stopped && seek < clip.end && long(seek) < long(clip.end) - clipGuard) {
            if (callbacks.isCancelled && callbacks.isCancelled())
                return Failure{ml::MlError{"Transcription cancelled"}};
            const size_t windowFrames = std::min(kWindowFrames, clip.end - seek);
            encodeWindow(mel.data(), stride, seek, contextFrames(windowFrames, options));
            // Detection reads the encoder output just set and has to come before the prompt, which
            // carries its token. It happens on the first decoded window, and later windows keep
            // the answer.
            if (language->detect && !detected) {
                languageToken = mostLikelyLanguages(m_decoder).front();
                output.language = tokenizer.languageCode(languageToken);
                detected = true;
            }
            auto prompt = buildPrompt(options, languageToken);
            if (!prompt)
                return Failure{prompt.error()};

            WindowDecode result;
            // Attempt 0 always runs, since checkInput() rejects a negative count and the first
            // temperature is never refused. If no attempt is accepted, the last one's result
            // stands.
            for (int attempt = 0; attempt <= options.temperatureFallbackCount; ++attempt) {
                const std::optional<float> temperature = fallbackTemperature(options, attempt);
                if (!temperature)
                    break;
                result = decodeWindow(prompt.value(), *temperature, options, suppressList, callbacks.isCancelled);
                if (m_cancelled)
                    return Failure{ml::MlError{"Transcription cancelled"}};
                if (!needsFallback(result, options))
                    break;
            }

            const double offset = double(seek) * MelFrontEnd::kSecondsPerFrame;
            size_t advance = appendSegments(result, options, windowFrames, offset, output);
            // A limit of zero or less is ignored, as it would hold the seek in place.
            if (options.maxWindowSeek && *options.maxWindowSeek > 0)
                advance = std::min(advance, size_t(*options.maxWindowSeek));
            seek += advance;
            reportUpTo(seek);
        }
    }
    // The clip guard or the clip list can leave the tail undecoded; this reports the remaining
    // stretches.
    if (!stopped)
        reportUpTo(contentFrames);
    return output;
}

// Uses a decoder of its own with one sequence per window, leaving m_decoder's sequences alone. One
// invalid window or prompt fails the whole call.
Result<std::vector<TranscriptionOutput>, ml::MlError>
WhisperSession::transcribeWindows(std::span<const std::span<const float>> windows, const DecodingOptions &options)
{
    const Tokenizer &tokenizer = m_model->tokenizer();
    for (std::span<const float> samples : windows)
        if (auto invalid = checkInput(samples, options))
            return Failure{*invalid};
    auto language = chooseLanguage(options);
    if (!language)
        return Failure{language.error()};
    const std::vector<int> suppressList = suppressedTokens(tokenizer, m_model->config(), options);

    // Each window encoded in turn into a sequence of its own.
    Decoder decoder(*m_model, m_pool, windows.size());
    std::vector<size_t> windowFrames;
    for (size_t i = 0; i < windows.size(); ++i) {
        const std::vector<float> mel = m_model->melFrontEnd().compute(windows[i], m_pool);
        // Content past one full window is not encoded.
        const size_t frames = std::min(kWindowFrames, windows[i].size() / MelFrontEnd::kHop);
        const auto &encoded = m_encoder.encode(mel.data(), MelFrontEnd::frameCount(windows[i].size()), 0,
                                               contextFrames(frames, options));
        decoder.setEncoderOutput(encoded.data(), encoded.size() / size_t(m_model->config().dModel), i);
        windowFrames.push_back(frames);
    }
    // Each window's language, when asked for, detected on it: the streams may speak different ones.
    std::vector<int> languageTokens(windows.size(), language->token);
    // Runs after the loop because one step covers all sequences, and each needs its encoder output
    // by then.
    if (language->detect)
        languageTokens = mostLikelyLanguages(decoder);
    std::vector<TranscriptionOutput> outputs(windows.size());
    std::vector<std::vector<int>> prompts;
    for (size_t i = 0; i < windows.size(); ++i) {
        outputs[i].language = language->detect ? tokenizer.languageCode(languageTokens[i]) : language->code;
        auto prompt = buildPrompt(options, languageTokens[i]);
        if (!prompt)
            return Failure{prompt.error()};
        prompts.push_back(std::move(prompt).value());
    }

    // Every window at the first temperature together, then those that need it at the next.
    std::vector<WindowDecode> results(windows.size());
    std::vector<size_t> pending(windows.size());
    std::iota(pending.begin(), pending.end(), 0);
    for (int attempt = 0; attempt <= options.temperatureFallbackCount && !pending.empty(); ++attempt) {
        const std::optional<float> temperature = fallbackTemperature(options, attempt);
        if (!temperature)
            break;
        std::vector<std::vector<int>> pendingPrompts;
        // Copied so that prompts line up with pending. If windows 1 and 3 are pending, decoded[1]
        // is window 3's result.
        for (size_t i : pending)
            pendingPrompts.push_back(prompts[i]);
        std::vector<WindowDecode> decoded =
            decodeWindows(decoder, pending, pendingPrompts, *temperature, options, suppressList);
        std::vector<size_t> retry;
        for (size_t k = 0; k < pending.size(); ++k) {
            // Replaces the previous attempt's result, so a window that runs out of attempts keeps
            // its last one. Retries use the encoder output already in the window's sequence,
            // without encoding again.
            results[pending[k]] = std::move(decoded[k]);
            if (needsFallback(results[pending[k]], options))
                retry.push_back(pending[k]);
        }
        pending = std::move(retry);
    }
    // Times are relative to each window's own start, hence the zero offset. The returned advance
    // is unused because there is no next window to seek to.
    for (size_t i = 0; i < windows.size(); ++i)
        appendSegments(results[i], options, windowFrames[i], 0.0, outputs[i]);
    return outputs;
}

} // namespace quillora::whisper
