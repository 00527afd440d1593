#include "whisper/whispersession.h"

#include <ml/kernels/softmax.h>
#include <ml/threadpool.h>

#include <algorithm>
#include <cmath>

namespace quillora::whisper {

namespace {

constexpr size_t kWindowFrames = MelFrontEnd::kWindowFrames;
constexpr float kMaxTemperature = 1.0f;

struct FrameRange {
    size_t begin;
    size_t end;
};

std::vector<FrameRange> clipRanges(const std::vector<float> &clipTimestamps, size_t contentFrames)
{
    if (clipTimestamps.empty())
        return {{0, contentFrames}};
    const auto toFrames = [&](float seconds) {
        const double frames = std::round(std::max(0.0, double(seconds)) / MelFrontEnd::kSecondsPerFrame);
        return std::min(contentFrames, size_t(frames));
    };
    std::vector<FrameRange> ranges;
    for (size_t i = 0; i < clipTimestamps.size(); i += 2) {
        const size_t begin = toFrames(clipTimestamps[i]);
        const size_t end = i + 1 < clipTimestamps.size() ? toFrames(clipTimestamps[i + 1]) : contentFrames;
        if (end > begin)
            ranges.push_back({begin, end});
    }
    return ranges;
}

} // namespace

WhisperSession::WhisperSession(std::shared_ptr<const WhisperModel> model, ml::ThreadPool &pool)
    : m_model(std::move(model)), m_pool(pool), m_encoder(*m_model, pool), m_decoder(*m_model, pool), m_random(0)
{
}

const std::vector<float> &WhisperSession::encodeWindow(const float *mel, size_t stride, size_t first, size_t frames)
{
    const auto &encoded = m_encoder.encode(mel, stride, first, frames);
    m_decoder.setEncoderOutput(encoded.data(), encoded.size() / size_t(m_model->config().dModel));
    return encoded;
}

std::vector<float> WhisperSession::languageProbabilities()
{
    const SpecialTokens &s = m_model->tokenizer().special();
    m_decoder.reset();
    const int sot = s.startOfTranscript;
    const size_t row = 0;
    const auto &logits = m_decoder.forward(std::span<const int>(&sot, 1), std::span<const size_t>(&row, 1));
    std::vector<float> languages(logits.begin() + s.firstLanguage, logits.begin() + s.lastLanguage + 1);
    ml::softmaxRows(languages.data(), 1, languages.size());
    m_decoder.reset();
    return languages;
}

Result<std::vector<int>, ml::MlError> WhisperSession::buildPrompt(const DecodingOptions &options,
                                                                 int languageToken) const
{
    const SpecialTokens &s = m_model->tokenizer().special();
    std::vector<int> prompt;
    const size_t half = m_decoder.capacity() / 2;
    if (!options.promptTokens.empty() && s.startOfPrev >= 0) {
        prompt.push_back(s.startOfPrev);
        const size_t keep = std::min(options.promptTokens.size(), half - 1);
        prompt.insert(prompt.end(), options.promptTokens.end() - long(keep), options.promptTokens.end());
    }
    prompt.push_back(s.startOfTranscript);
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
    for (int token : prompt)
        if (token < 0 || token >= m_model->config().vocabSize)
            return Failure{ml::MlError{"A prompt token lies outside the vocabulary"}};
    if (prompt.size() + 1 >= m_decoder.capacity())
        return Failure{ml::MlError{"The prompt leaves no room to decode"}};
    return prompt;
}

WindowDecode WhisperSession::decodeWindow(std::span<const int> prompt, float temperature,
                                          const DecodingOptions &options, const std::vector<int> &suppressList,
                                          const std::function<bool()> &isCancelled)
{
    const Tokenizer &tokenizer = m_model->tokenizer();
    const SpecialTokens &s = tokenizer.special();
    const size_t vocab = size_t(m_model->config().vocabSize);
    const size_t sotIndex = size_t(std::find(prompt.begin(), prompt.end(), s.startOfTranscript) - prompt.begin());
    const size_t rows[] = {sotIndex, prompt.size() - 1};

    WindowDecode result;
    result.temperature = temperature;
    m_decoder.reset();
    const auto &first = m_decoder.forward(prompt, rows);
    if (s.noSpeech >= 0) {
        std::vector<float> sotLogits(first.begin(), first.begin() + long(vocab));
        ml::softmaxRows(sotLogits.data(), 1, vocab);
        result.noSpeechProb = sotLogits[size_t(s.noSpeech)];
    }
    std::vector<float> logits(first.begin() + long(vocab), first.end());

    const size_t room = m_decoder.capacity() - prompt.size();
    const size_t sampleLength = std::min(size_t(std::max(options.sampleLength, 1)), room);
    const std::optional<int> maxInitialIndex =
        options.maxInitialTimestamp ? std::optional<int>(int(std::round(*options.maxInitialTimestamp / 0.02f)))
                                    : std::nullopt;
    const auto blank = tokenizer.encode(" ");
    for (;;) {
        if (isCancelled && isCancelled()) {
            m_cancelled = true;
            break;
        }
        if (options.suppressBlank && result.tokens.empty()) {
            suppress(logits, blank);
            logits[size_t(s.endOfText)] = -std::numeric_limits<float>::infinity();
        }
        suppress(logits, suppressList);
        if (!options.withoutTimestamps)
            applyTimestampRules(logits, result.tokens, s, maxInitialIndex);
        const SampledToken next = sampleToken(logits, temperature, options.topK, m_random);
        if (result.tokens.empty())
            result.firstTokenLogProb = next.logProb;
        result.sumLogProb += next.logProb;
        if (next.token == s.endOfText)
            break;
        result.tokens.push_back(next.token);
        if (result.tokens.size() >= sampleLength)
            break;
        const size_t row = 0;
        const auto &stepLogits = m_decoder.forward(std::span<const int>(&next.token, 1), std::span<const size_t>(&row, 1));
        logits.assign(stepLogits.begin(), stepLogits.end());
    }
    result.avgLogProb = result.sumLogProb / double(result.tokens.size() + 1);
    std::vector<int> text;
    for (int token : result.tokens)
        if (token < s.endOfText)
            text.push_back(token);
    result.compressionRatio = compressionRatio(tokenizer.decode(text, true));
    return result;
}

std::string WhisperSession::segmentText(std::span<const int> tokens, bool skipSpecial) const
{
    return m_model->tokenizer().decode(tokens, skipSpecial);
}

Result<TranscriptionOutput, ml::MlError> WhisperSession::transcribe(std::span<const float> samples,
                                                                    const DecodingOptions &options,
                                                                    const TranscriptionCallbacks &callbacks)
{
    const Tokenizer &tokenizer = m_model->tokenizer();
    const SpecialTokens &s = tokenizer.special();
    if (options.sampleLength <= 0 || options.temperatureFallbackCount < 0 || !(options.temperature >= 0.f))
        return Failure{ml::MlError{"Invalid decoding options"}};
    for (float v : samples)
        if (!std::isfinite(v))
            return Failure{ml::MlError{"The audio holds samples that are not numbers"}};

    TranscriptionOutput output;
    int languageToken = -1;
    const bool multilingual = s.languageCount() > 0;
    const bool hasLanguage = options.language && !options.language->empty();
    if (multilingual && hasLanguage) {
        const auto token = tokenizer.languageToken(*options.language);
        if (!token)
            return Failure{ml::MlError{"Whisper does not know the language “" + *options.language + "”"}};
        languageToken = *token;
        output.language = *options.language;
    }
    const bool detect = multilingual && options.detectLanguage.value_or(!hasLanguage);
    if (multilingual && !detect && languageToken < 0) {
        languageToken = tokenizer.languageToken("en").value_or(s.firstLanguage);
        output.language = tokenizer.languageCode(languageToken);
    }

    m_cancelled = false;
    const std::vector<int> suppressList = suppressedTokens(tokenizer, m_model->config(), options);
    const std::vector<float> mel = m_model->melFrontEnd().compute(samples, m_pool);
    const size_t stride = MelFrontEnd::frameCount(samples.size());
    const size_t contentFrames = samples.size() / MelFrontEnd::kHop;
    const long clipGuard = long(std::lround(std::max(0.f, options.windowClipTime) / MelFrontEnd::kSecondsPerFrame));

    const size_t totalWindows = (contentFrames + kWindowFrames - 1) / kWindowFrames;
    size_t reported = 0;
    bool stopped = false;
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
        seek = std::max(seek, clip.begin);
        while (!stopped && seek < clip.end && long(seek) < long(clip.end) - clipGuard) {
            if (callbacks.isCancelled && callbacks.isCancelled())
                return Failure{ml::MlError{"Transcription cancelled"}};
            const size_t windowFrames = std::min(kWindowFrames, clip.end - seek);
            // A short context covers the window's own frames, rounded up to whole positions.
            const size_t contextFrames =
                options.shortWindowContext ? std::min(kWindowFrames, (windowFrames + 1) / 2 * 2) : kWindowFrames;
            encodeWindow(mel.data(), stride, seek, contextFrames);
            if (detect && !detected) {
                const auto probabilities = languageProbabilities();
                const size_t best = size_t(std::max_element(probabilities.begin(), probabilities.end()) -
                                           probabilities.begin());
                languageToken = s.firstLanguage + int(best);
                output.language = tokenizer.languageCode(languageToken);
                detected = true;
            }
            auto prompt = buildPrompt(options, languageToken);
            if (!prompt)
                return Failure{prompt.error()};

            WindowDecode result;
            for (int attempt = 0; attempt <= options.temperatureFallbackCount; ++attempt) {
                const float temperature =
                    options.temperature + float(attempt) * options.temperatureIncrementOnFallback;
                if (attempt > 0 && temperature > kMaxTemperature + 1e-6f)
                    break;
                result = decodeWindow(prompt.value(), temperature, options, suppressList, callbacks.isCancelled);
                if (m_cancelled)
                    return Failure{ml::MlError{"Transcription cancelled"}};
                if (!needsFallback(result, options))
                    break;
            }

            const double offset = double(seek) * MelFrontEnd::kSecondsPerFrame;
            size_t advance = windowFrames;
            if (!isSilentWindow(result, options)) {
                const WindowSplit split = splitWindow(result.tokens, s, windowFrames, offset);
                for (const TokenSpan &span : split.segments) {
                    std::span<const int> tokens(result.tokens.data() + span.begin, span.end - span.begin);
                    output.segments.push_back({float(span.startSeconds), float(std::max(span.endSeconds, span.startSeconds)),
                                               segmentText(tokens, options.skipSpecialTokens)});
                }
                // A window must move the seek forward, or the same audio would be decoded forever.
                advance = split.seekFrames > 0 ? std::min(split.seekFrames, windowFrames) : windowFrames;
            }
            if (options.maxWindowSeek && *options.maxWindowSeek > 0)
                advance = std::min(advance, size_t(*options.maxWindowSeek));
            seek += advance;
            reportUpTo(seek);
        }
    }
    if (!stopped)
        reportUpTo(contentFrames);
    return output;
}

} // namespace quillora::whisper
